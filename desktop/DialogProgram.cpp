#include "DialogProgram.h"

#include "X11WindowRaiser.h"

DialogProgram::Programs DialogProgram::Programs::findInstalled()
{
    Programs found;

#if ! JUCE_WINDOWS
    found.zenity = ProcessRunner::findInPath ("zenity");
    found.kdialog = ProcessRunner::findInPath ("kdialog");
#endif

    return found;
}

DialogProgram::DialogProgram()
    : bringForward ([] (int processId)
                    { X11WindowRaiser::bringForward (processId); })
{
}

DialogProgram::~DialogProgram() = default;

bool DialogProgram::bringForwardIfRunning()
{
    if (! runner.isRunning())
        return false;

    if (bringForward != nullptr)
        bringForward (runner.getProcessId());
    return true;
}

bool DialogProgram::start (const ArgumentBuilder& zenityArguments, const ArgumentBuilder& kdialogArguments, Answered onAnswer)
{
    const std::pair<juce::String, const ArgumentBuilder*> candidates[] = { { programs.zenity, &zenityArguments },
                                                                           { programs.kdialog, &kdialogArguments } };

    for (const auto& [program, buildArguments] : candidates)
    {
        if (program.isEmpty())
            continue;

        const auto started = runner.start ((*buildArguments) (program),
                                           [onAnswer] (int exitCode, const std::string& output)
                                           {
                                               if (onAnswer != nullptr)
                                                   onAnswer (parseAnswer (exitCode, output));
                                           });
        if (started)
            return true;
    }

    return false;
}

DialogProgram::Answer DialogProgram::parseAnswer (int exitCode, const std::string& output)
{
    if (exitCode == 1)
        return { Answer::Kind::cancelled, {} };

    if (exitCode != 0)
        return { Answer::Kind::failed, {} };

    Answer answer { Answer::Kind::cancelled, {} };
    size_t start = 0;

    while (start < output.size())
    {
        auto end = output.find ('\n', start);
        if (end == std::string::npos)
            end = output.size();

        // Only what is a path: a dialog's stray message is not one.
        const auto line = juce::String::fromUTF8 (output.data() + start, (int) (end - start));
        if (line.isNotEmpty() && juce::File::isAbsolutePath (line))
            answer.paths.add (line);

        start = end + 1;
    }

    if (! answer.paths.isEmpty())
        answer.kind = Answer::Kind::chosen;

    return answer;
}
