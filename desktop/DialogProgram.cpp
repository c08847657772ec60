/*
 * Asks the user for paths by running zenity or kdialog as a separate process. findInstalled()
 * looks both up, start() launches the first that will run, and when it exits parseAnswer() turns
 * its exit code and output into an answer for the caller's callback. bringForwardIfRunning() lets
 * a caller raise a dialog that is already open.
 */
#include "DialogProgram.h"

#include "TextLines.h"
#include "X11WindowRaiser.h"

DialogProgram::Programs DialogProgram::Programs::findInstalled()
{
    Programs found;

#if ! JUCE_WINDOWS
    found.zenity = ProcessRunner::findInPath ("zenity");
    found.kdialog = ProcessRunner::findInPath ("kdialog");
    found.kdialogFirst = isKdeDesktop (juce::SystemStats::getEnvironmentVariable ("XDG_CURRENT_DESKTOP", {}));
#endif

    return found;
}

bool DialogProgram::Programs::isKdeDesktop (const juce::String& currentDesktop)
{
    // Searched for rather than compared, since XDG_CURRENT_DESKTOP may hold several names
    // separated by colons.
    return currentDesktop.containsIgnoreCase ("KDE");
}

DialogProgram::DialogProgram()
    : bringForward ([] (int processId)
                    { X11WindowRaiser::bringForward (processId); })
{
}

DialogProgram::~DialogProgram() = default;

bool DialogProgram::bringForwardIfRunning()
{
    // The result says whether a dialog is running, even where there is nothing set to raise it
    // with.
    if (! runner.isRunning())
        return false;

    if (bringForward != nullptr)
        bringForward (runner.getProcessId());
    return true;
}

bool DialogProgram::start (const ArgumentBuilder& zenityArguments, const ArgumentBuilder& kdialogArguments, Answered onAnswer)
{
    std::pair<juce::String, const ArgumentBuilder*> candidates[] = { { programs.zenity, &zenityArguments },
                                                                     { programs.kdialog, &kdialogArguments } };
    if (programs.kdialogFirst)
        std::swap (candidates[0], candidates[1]);

    // A program that is missing or does not start gives way to the other. Arguments are built only
    // for the one being tried, as each program has its own.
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

namespace
{
/** A chosen path as text: itself where it is UTF-8, else the file URI of
    its bytes, which the input list reads back into the same path (a name
    in Latin-1 is no text, and JUCE must never be handed it as such). */
juce::String asText (const std::string& path)
{
    if (TextLines::isValidUtf8 (path.data(), path.size()))
        return juce::String::fromUTF8 (path.data(), (int) path.size());

    // Only an absolute path can become a file URI; the empty text makes parseAnswer() drop the
    // line.
    if (path.empty() || path[0] != '/')
        return {};

    static constexpr const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";

    for (const auto byte : path)
    {
        const auto c = (unsigned char) byte;

        // Letters, digits and these marks stay as they are, and every other byte becomes % and two
        // hex digits. The byte 0xE9 has the halves 14 and 9, so it is written %E9.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri += (char) c;
        else
            uri += { '%', hex[c >> 4], hex[c & 15] };
    }

    return juce::String (uri.c_str());
}
} // namespace

DialogProgram::Answer DialogProgram::parseAnswer (int exitCode, const std::string& output)
{
    // Exit code 1 is taken as the user's cancel; other codes except 0 mean the dialog failed.
    if (exitCode == 1)
        return { Answer::Kind::cancelled, {} };

    if (exitCode != 0)
        return { Answer::Kind::failed, {} };

    // Stays cancelled if the program ends well but prints no path.
    Answer answer { Answer::Kind::cancelled, {} };
    size_t start = 0;

    while (start < output.size())
    {
        auto end = output.find ('\n', start);
        // The last line may lack its line break.
        if (end == std::string::npos)
            end = output.size();

        // Only what is a path: a dialog's stray message is not one.
        const auto line = asText (output.substr (start, end - start));
        if (line.isNotEmpty() && (juce::File::isAbsolutePath (line) || line.startsWith ("file:///")))
            answer.paths.add (line);

        // Steps over the line break: "/a\n/b\n" is read from 0, then from 3, and ends at 6, the
        // size, with two paths.
        start = end + 1;
    }

    if (! answer.paths.isEmpty())
        answer.kind = Answer::Kind::chosen;

    return answer;
}
