#include "AddFilesDialog.h"

#include "X11WindowRaiser.h"

#if ! JUCE_WINDOWS
#include <unistd.h>
#endif

AddFilesDialog::Programs AddFilesDialog::Programs::findInstalled()
{
    Programs found;

#if ! JUCE_WINDOWS
    auto findInPath = [] (const char* name) -> juce::String
    {
        juce::StringArray folders;
        folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});

        for (const auto& folder : folders)
        {
            if (! juce::File::isAbsolutePath (folder))
                continue;

            const auto candidate = juce::File (folder).getChildFile (name);
            if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate.getFullPathName();
        }

        return {};
    };

    found.zenity = findInPath ("zenity");
    found.kdialog = findInPath ("kdialog");
#endif

    return found;
}

AddFilesDialog::AddFilesDialog (juce::Component& parentComponent, const juce::StringArray& extensionsToAccept, FilesChosen filesChosen)
    : bringForward ([] (int processId)
                    { X11WindowRaiser::bringForward (processId); }),
      parent (parentComponent),
      extensions (extensionsToAccept),
      onFilesChosen (std::move (filesChosen))
{
}

AddFilesDialog::~AddFilesDialog() = default;

bool AddFilesDialog::isOpen() const noexcept
{
    return runner.isRunning() || juceChooserOpen;
}

void AddFilesDialog::setLastFolder (const juce::String& path)
{
    lastFolder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File AddFilesDialog::getStartFolder() const
{
    // The last folder may have gone since; its nearest existing parent is
    // still closer to where the user was than home is.
    for (auto folder = lastFolder; folder != juce::File(); folder = folder.getParentDirectory())
    {
        if (folder.isDirectory())
            return folder;

        if (folder == folder.getParentDirectory())
            break;
    }

    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    if (music.isDirectory())
        return music;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void AddFilesDialog::open (const juce::String& title, const juce::String& filterName)
{
    if (runner.isRunning())
    {
        if (bringForward != nullptr)
            bringForward (runner.getProcessId());
        return;
    }

    // JUCE's chooser is modal: nothing to bring forward.
    if (juceChooserOpen)
        return;

    const auto startFolder = getStartFolder();

    using ArgumentBuilder = juce::StringArray (*) (const juce::String&, const juce::String&, const juce::String&, const juce::File&, const juce::StringArray&);
    const std::pair<juce::String, ArgumentBuilder> candidates[] = { { programs.zenity, zenityArguments },
                                                                    { programs.kdialog, kdialogArguments } };

    for (const auto& [program, buildArguments] : candidates)
    {
        if (program.isEmpty())
            continue;

        const auto started = runner.start (buildArguments (program, title, filterName, startFolder, extensions),
                                           [this, title, startFolder] (int exitCode, const std::string& output)
                                           {
                                               const auto answer = parseAnswer (exitCode, output);

                                               if (answer.kind == Answer::Kind::chosen)
                                                   deliver (answer.files);
                                               else if (answer.kind == Answer::Kind::failed)
                                                   openJuceChooser (title, startFolder);
                                           });
        if (started)
            return;
    }

    openJuceChooser (title, startFolder);
}

void AddFilesDialog::openJuceChooser (const juce::String& title, const juce::File& startFolder)
{
#if JUCE_WINDOWS
    // The system's dialog, which ignores case by itself.
    juce::StringArray patterns;
    for (const auto& extension : extensions)
        patterns.add ("*." + extension.toLowerCase());
    const auto native = true;
#else
    // JUCE's own: it matches wildcards by case where file names have case.
    const auto patterns = patternsInBothCases (extensions);
    const auto native = false;
#endif

    juceChooser = std::make_unique<juce::FileChooser> (title, startFolder, patterns.joinIntoString (";"), native, false, &parent);
    juceChooserOpen = true;

    juceChooser->launchAsync (juce::FileBrowserComponent::openMode
                                  | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  juceChooserOpen = false;

                                  juce::Array<juce::File> files;
                                  for (const auto& file : chooser.getResults())
                                      if (file != juce::File())
                                          files.add (file);

                                  if (! files.isEmpty())
                                      deliver (files);
                              });
}

void AddFilesDialog::deliver (const juce::Array<juce::File>& files)
{
    lastFolder = files.getLast().getParentDirectory();

    if (onFilesChosen != nullptr)
        onFilesChosen (files);
}

//==============================================================================
juce::StringArray AddFilesDialog::patternsInBothCases (const juce::StringArray& extensionList)
{
    juce::StringArray patterns;

    for (const auto& extension : extensionList)
    {
        patterns.addIfNotAlreadyThere ("*." + extension.toLowerCase());
        patterns.addIfNotAlreadyThere ("*." + extension.toUpperCase());
    }

    return patterns;
}

juce::StringArray AddFilesDialog::zenityArguments (const juce::String& program,
                                                   const juce::String& title,
                                                   const juce::String& filterName,
                                                   const juce::File& startFolder,
                                                   const juce::StringArray& extensionList)
{
    // A bar would end the filter's name early.
    const auto name = filterName.replaceCharacter ('|', '/');

    return { program,
             "--file-selection",
             "--multiple",
             // No file name in a list of paths has a line break.
             "--separator=\n",
             "--title=" + title,
             // The trailing separator opens the folder rather than selecting it.
             "--filename=" + juce::File::addTrailingSeparator (startFolder.getFullPathName()),
             "--file-filter=" + name + " | " + patternsInBothCases (extensionList).joinIntoString (" ") };
}

juce::StringArray AddFilesDialog::kdialogArguments (const juce::String& program,
                                                    const juce::String& title,
                                                    const juce::String& filterName,
                                                    const juce::File& startFolder,
                                                    const juce::StringArray& extensionList)
{
    const auto name = filterName.replaceCharacter ('|', '/');

    return { program,
             "--getopenfilename",
             juce::File::addTrailingSeparator (startFolder.getFullPathName()),
             patternsInBothCases (extensionList).joinIntoString (" ") + "|" + name,
             "--multiple",
             "--separate-output",
             "--title",
             title };
}

AddFilesDialog::Answer AddFilesDialog::parseAnswer (int exitCode, const std::string& output)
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
            answer.files.add (juce::File (line));

        start = end + 1;
    }

    if (! answer.files.isEmpty())
        answer.kind = Answer::Kind::chosen;

    return answer;
}
