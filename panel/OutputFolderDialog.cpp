/*
 * Asks for one existing folder, from an external dialog program first and from the JUCE chooser if
 * that cannot start or fails. While either is open, a further request starts nothing new. Answers
 * come through callbacks: an existing folder goes to the owner, and a cancel ends quietly.
 */
#include "OutputFolderDialog.h"

OutputFolderDialog::OutputFolderDialog (juce::Component& parentComponent, FolderChosen folderChosen)
    : parent (parentComponent),
      onFolderChosen (std::move (folderChosen))
{
}

OutputFolderDialog::~OutputFolderDialog() = default;

bool OutputFolderDialog::isOpen() const noexcept
{
    return program.isRunning() || fallback.isOpen();
}

void OutputFolderDialog::open (const juce::String& title, const juce::File& startFolder)
{
    if (program.bringForwardIfRunning())
        return;

    if (fallback.isOpen())
        return;

    // An empty path, a removed folder or a plain file all lead to home. The callback below keeps a
    // copy of `start`, so a fallback opens in the same place.
    const auto start = startFolder.isDirectory() ? startFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Both answer as for files: a path on a line, 0 chosen, 1 cancelled.
    const auto started = program.start ([&] (const juce::String& path)
                                        { return zenityArguments (path, title, start); },
                                        [&] (const juce::String& path)
                                        { return kdialogArguments (path, title, start); },
                                        [this, title, start] (const DialogProgram::Answer& answer)
                                        {
                                            // `paths[0]` is read only for a chosen answer. A path
                                            // that is no existing folder is dropped silently, as a
                                            // cancel is.
                                            if (answer.kind == DialogProgram::Answer::Kind::chosen && juce::File (answer.paths[0]).isDirectory())
                                                onFolderChosen (juce::File (answer.paths[0]));
                                            else if (answer.kind == DialogProgram::Answer::Kind::failed)
                                                openJuceChooser (title, start);
                                        });
    // Handles a program that never started; one that fails after starting is handled in the
    // callback above.
    if (! started)
        openJuceChooser (title, start);
}

void OutputFolderDialog::openJuceChooser (const juce::String& title, const juce::File& startFolder)
{
    fallback.launch (parent,
                     title,
                     startFolder,
                     {},
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                     [this] (const juce::Array<juce::File>& files)
                     {
                         // A juce::Array gives a default File for an index out of range, so an
                         // empty list is no directory and calls nothing.
                         if (files[0].isDirectory())
                             onFolderChosen (files[0]);
                     });
}

juce::StringArray OutputFolderDialog::zenityArguments (const juce::String& program, const juce::String& title, const juce::File& startFolder)
{
    return { program,
             "--file-selection",
             "--directory",
             "--title=" + title,
             // The trailing separator opens the folder rather than selecting it.
             "--filename=" + juce::File::addTrailingSeparator (startFolder.getFullPathName()) };
}

juce::StringArray OutputFolderDialog::kdialogArguments (const juce::String& program, const juce::String& title, const juce::File& startFolder)
{
    // The start folder is the value of --getexistingdirectory, so the two must stay adjacent.
    return { program,
             "--getexistingdirectory",
             startFolder.getFullPathName(),
             "--title",
             title };
}
