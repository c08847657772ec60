#include "OutputFolderDialog.h"

#include "X11WindowRaiser.h"

OutputFolderDialog::OutputFolderDialog (juce::Component& parentComponent, FolderChosen folderChosen)
    : bringForward ([] (int processId)
                    { X11WindowRaiser::bringForward (processId); }),
      parent (parentComponent),
      onFolderChosen (std::move (folderChosen))
{
}

OutputFolderDialog::~OutputFolderDialog() = default;

bool OutputFolderDialog::isOpen() const noexcept
{
    return runner.isRunning() || juceChooserOpen;
}

void OutputFolderDialog::open (const juce::String& title, const juce::File& startFolder)
{
    if (runner.isRunning())
    {
        if (bringForward != nullptr)
            bringForward (runner.getProcessId());
        return;
    }

    if (juceChooserOpen)
        return;

    const auto start = startFolder.isDirectory() ? startFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    using ArgumentBuilder = juce::StringArray (*) (const juce::String&, const juce::String&, const juce::File&);
    const std::pair<juce::String, ArgumentBuilder> candidates[] = { { programs.zenity, zenityArguments },
                                                                    { programs.kdialog, kdialogArguments } };

    for (const auto& [program, buildArguments] : candidates)
    {
        if (program.isEmpty())
            continue;

        // Both answer as for files: a path on a line, 0 chosen, 1 cancelled.
        const auto started = runner.start (buildArguments (program, title, start),
                                           [this, title, start] (int exitCode, const std::string& output)
                                           {
                                               const auto answer = AddFilesDialog::parseAnswer (exitCode, output);

                                               if (answer.kind == AddFilesDialog::Answer::Kind::chosen && answer.files.getFirst().isDirectory())
                                                   onFolderChosen (answer.files.getFirst());
                                               else if (answer.kind == AddFilesDialog::Answer::Kind::failed)
                                                   openJuceChooser (title, start);
                                           });
        if (started)
            return;
    }

    openJuceChooser (title, start);
}

void OutputFolderDialog::openJuceChooser (const juce::String& title, const juce::File& startFolder)
{
#if JUCE_WINDOWS
    const auto native = true;
#else
    const auto native = false;
#endif

    juceChooser = std::make_unique<juce::FileChooser> (title, startFolder, juce::String(), native, false, &parent);
    juceChooserOpen = true;

    juceChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  juceChooserOpen = false;
                                  const auto folder = chooser.getResult();

                                  if (folder != juce::File() && folder.isDirectory())
                                      onFolderChosen (folder);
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
    return { program,
             "--getexistingdirectory",
             startFolder.getFullPathName(),
             "--title",
             title };
}
