/*
 * Asks where to save the log and writes it there. open() first tries zenity or kdialog through
 * program and passes the answer through fileToWrite(): a chosen file goes to onFileChosen, a
 * failure opens the JUCE chooser, and a cancel ends it without a call. Writing is a separate step,
 * writeAtomically(), which turns an AtomicFileWriter outcome into a translated message.
 */
#include "LogSaveDialog.h"

#include "AtomicFileWriter.h"
#include "Wording.h"

LogSaveDialog::LogSaveDialog (juce::Component& parentComponent, FileChosen fileChosen)
    : parent (parentComponent),
      onFileChosen (std::move (fileChosen))
{
}

LogSaveDialog::~LogSaveDialog() = default;

bool LogSaveDialog::isOpen() const noexcept
{
    return program.isRunning() || fallback.isOpen();
}

juce::File LogSaveDialog::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("sondrel-log.txt");
}

void LogSaveDialog::open (const juce::String& title)
{
    // One dialog at a time: a running program's window is brought forward, and an open chooser is
    // left as it is.
    if (program.bringForwardIfRunning())
        return;

    if (fallback.isOpen())
        return;

    const auto file = getDefaultFile();
    // The answer callback holds its own copy of the title, since it may run after open() has
    // returned and the caller's string is gone.
    const auto started = program.start ([&] (const juce::String& path)
                                        { return zenityArguments (path, title, file); },
                                        [&] (const juce::String& path)
                                        { return kdialogArguments (path, title, file); },
                                        [this, title] (const DialogProgram::Answer& programAnswer)
                                        {
                                            // The kind is read from this result and not from
                                            // programAnswer, because fileToWrite() can turn a
                                            // choice into a cancel.
                                            const auto answer = fileToWrite (programAnswer);

                                            if (answer.kind == Answer::Kind::chosen)
                                                onFileChosen (answer.file);
                                            else if (answer.kind == Answer::Kind::failed)
                                                openJuceChooser (title);
                                        });
    if (! started)
        openJuceChooser (title);
}

void LogSaveDialog::openJuceChooser (const juce::String& title)
{
    fallback.launch (parent,
                     title,
                     getDefaultFile(),
                     "*.txt",
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                     [this] (const juce::Array<juce::File>& files)
                     { onFileChosen (files[0]); });
}

//==============================================================================
juce::StringArray LogSaveDialog::zenityArguments (const juce::String& program, const juce::String& title, const juce::File& file)
{
    // The whole path is given, so zenity starts in that folder with the name filled in; it is told
    // to ask before replacing a file.
    return { program,
             "--file-selection",
             "--save",
             "--confirm-overwrite",
             "--title=" + title,
             "--filename=" + file.getFullPathName() };
}

juce::StringArray LogSaveDialog::kdialogArguments (const juce::String& program, const juce::String& title, const juce::File& file)
{
    // kdialog asks before replacing a file by itself.
    return { program,
             "--getsavefilename",
             file.getFullPathName(),
             "*.txt",
             "--title",
             title };
}

// Paths are tried from the last one back: of "/tmp/a.txt" followed by "/tmp/b/", the second ends
// in a separator and is passed over, so "/tmp/a.txt" is chosen.
LogSaveDialog::Answer LogSaveDialog::fileToWrite (const DialogProgram::Answer& answer)
{
    // A cancel or a failure goes through with its kind kept and no file; open() needs the
    // difference to decide on the chooser.
    if (answer.kind != DialogProgram::Answer::Kind::chosen)
        return { answer.kind, {} };

    // The last path that names a file: a folder is no file to write, nor is
    // the URI of a path that is no text.
    for (int i = answer.paths.size(); --i >= 0;)
        if (! answer.paths[i].endsWithChar (juce::File::getSeparatorChar()) && juce::File::isAbsolutePath (answer.paths[i]))
            return { Answer::Kind::chosen, juce::File (answer.paths[i]) };

    // Cancelled rather than failed, so that open() does not put up a second dialog after the user
    // has answered the first.
    return { Answer::Kind::cancelled, {} };
}

juce::Result LogSaveDialog::writeAtomically (const juce::File& file, const juce::String& text)
{
    // The byte count leaves out the terminating zero, so the file ends with the text's last
    // character.
    const auto outcome = AtomicFileWriter::write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto withSystemWords = [&outcome] (const juce::String& words)
    {
        // The system's message names the actual cause where there is one; the general words stand
        // in when it is empty.
        const auto system = outcome.systemMessage();
        return system.isNotEmpty() ? system : words;
    };

    switch (outcome.failure)
    {
        case AtomicFileWriter::Failure::none:
            return juce::Result::ok();
        case AtomicFileWriter::Failure::noFolder:
            return juce::Result::fail (Wording::labelled (TRANS ("the folder does not exist"), file.getParentDirectory().getFullPathName()));
        case AtomicFileWriter::Failure::isFolder:
            return juce::Result::fail (Wording::labelled (TRANS ("a folder has that name"), file.getFullPathName()));
        case AtomicFileWriter::Failure::notCreated:
        case AtomicFileWriter::Failure::notWritten:
            return juce::Result::fail (Wording::labelled (withSystemWords (TRANS ("writing failed")), file.getFullPathName()));
        case AtomicFileWriter::Failure::notReplaced:
            return juce::Result::fail (Wording::labelled (TRANS ("the file could not be replaced"), file.getFullPathName()));
    }

    // The switch has no default, so a compiler can warn of a failure kind added without a message;
    // this line answers for a value that no case names.
    return juce::Result::fail (Wording::labelled (TRANS ("writing failed"), file.getFullPathName()));
}
