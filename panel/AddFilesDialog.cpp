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

AddFilesDialog::AddFilesDialog (juce::Component& parentComponent,
                                const juce::StringArray& extensionsToAccept,
                                const InputPaths& paths,
                                FilesChosen filesChosen,
                                FolderChosen folderChosen)
    : bringForward ([] (int processId)
                    { X11WindowRaiser::bringForward (processId); }),
      parent (parentComponent),
      extensions (extensionsToAccept),
      inputPaths (paths),
      onFilesChosen (std::move (filesChosen)),
      onFolderChosen (std::move (folderChosen))
{
}

AddFilesDialog::~AddFilesDialog() = default;

bool AddFilesDialog::isOpen() const noexcept
{
    return runner.isRunning() || juceChooserOpen;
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
    start (Mode::files, title, filterName);
}

void AddFilesDialog::openFolder (const juce::String& title)
{
    start (Mode::folder, title, {});
}

void AddFilesDialog::start (Mode mode, const juce::String& title, const juce::String& filterName)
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
    const auto forFolder = mode == Mode::folder;

    const auto zenity = forFolder ? zenityFolderArguments (programs.zenity, title, startFolder)
                                  : zenityArguments (programs.zenity, title, filterName, startFolder, extensions);
    const auto kdialog = forFolder ? kdialogFolderArguments (programs.kdialog, title, startFolder)
                                   : kdialogArguments (programs.kdialog, title, filterName, startFolder, extensions);
    const std::pair<juce::String, juce::StringArray> candidates[] = { { programs.zenity, zenity }, { programs.kdialog, kdialog } };

    for (const auto& [program, arguments] : candidates)
    {
        if (program.isEmpty())
            continue;

        const auto started = runner.start (arguments,
                                           [this, mode, title, startFolder] (int exitCode, const std::string& output)
                                           {
                                               const auto answer = parseAnswer (exitCode, output);

                                               if (answer.kind == Answer::Kind::chosen)
                                                   deliver (mode, answer.files);
                                               else if (answer.kind == Answer::Kind::failed)
                                                   openJuceChooser (mode, title, startFolder);
                                           });
        if (started)
            return;
    }

    openJuceChooser (mode, title, startFolder);
}

void AddFilesDialog::openJuceChooser (Mode mode, const juce::String& title, const juce::File& startFolder)
{
    // On Windows the system's dialog; elsewhere JUCE's own, whose filter
    // ignores case.
#if JUCE_WINDOWS
    const auto native = true;
#else
    const auto native = false;
#endif
    const auto forFolder = mode == Mode::folder;

    juceChooser = std::make_unique<juce::FileChooser> (title, startFolder, forFolder ? juce::String ("*") : juceChooserWildcards (extensions), native, false, &parent);
    juceChooserOpen = true;

    const auto flags = juce::FileBrowserComponent::openMode
                       | (forFolder ? juce::FileBrowserComponent::canSelectDirectories
                                    : juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems);

    juceChooser->launchAsync (flags,
                              [this, mode] (const juce::FileChooser& chooser)
                              {
                                  juceChooserOpen = false;

                                  juce::Array<juce::File> files;
                                  for (const auto& file : chooser.getResults())
                                      if (file != juce::File())
                                          files.add (file);

                                  if (! files.isEmpty())
                                      deliver (mode, files);
                              });
}

void AddFilesDialog::deliver (Mode mode, const juce::Array<juce::File>& files)
{
    if (mode == Mode::folder)
    {
        // The next dialog shows the chosen folder among its neighbours.
        const auto folder = files.getFirst();
        lastFolder = folder.getParentDirectory();

        if (onFolderChosen != nullptr)
            onFolderChosen (folder);
        return;
    }

    lastFolder = files.getLast().getParentDirectory();

    // Select all in a folder of converted files takes the outputs along:
    // they are left out as a drop of that folder leaves them out.
    auto kept = files;
    const auto outputsLeftOut = leaveOutOutputs (kept, inputPaths);

    if (onFilesChosen != nullptr)
        onFilesChosen (kept, outputsLeftOut);
}

//==============================================================================
juce::StringArray AddFilesDialog::caseBlindPatterns (const juce::StringArray& extensionList)
{
    juce::StringArray patterns;

    for (const auto& extension : extensionList)
    {
        juce::String pattern ("*.");

        for (const auto c : extension.toLowerCase())
        {
            const auto upper = juce::CharacterFunctions::toUpperCase (c);

            if (upper != c)
                pattern << '[' << c << upper << ']';
            else
                pattern << c;
        }

        patterns.addIfNotAlreadyThere (pattern);
    }

    return patterns;
}

juce::String AddFilesDialog::juceChooserWildcards (const juce::StringArray& extensionList)
{
    juce::StringArray patterns;

    for (const auto& extension : extensionList)
        patterns.addIfNotAlreadyThere ("*." + extension.toLowerCase());

    return patterns.joinIntoString (";");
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
             "--file-filter=" + name + " | " + caseBlindPatterns (extensionList).joinIntoString (" ") };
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
             caseBlindPatterns (extensionList).joinIntoString (" ") + "|" + name,
             "--multiple",
             "--separate-output",
             "--title",
             title };
}

juce::StringArray AddFilesDialog::zenityFolderArguments (const juce::String& program,
                                                         const juce::String& title,
                                                         const juce::File& startFolder)
{
    return { program,
             "--file-selection",
             "--directory",
             "--title=" + title,
             "--filename=" + juce::File::addTrailingSeparator (startFolder.getFullPathName()) };
}

juce::StringArray AddFilesDialog::kdialogFolderArguments (const juce::String& program,
                                                          const juce::String& title,
                                                          const juce::File& startFolder)
{
    return { program,
             "--getexistingdirectory",
             juce::File::addTrailingSeparator (startFolder.getFullPathName()),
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

int AddFilesDialog::leaveOutOutputs (juce::Array<juce::File>& files, const InputPaths& paths)
{
    const auto before = files.size();
    files.removeIf ([&paths] (const juce::File& file)
                    { return paths.isOutputName (file.getFileName()); });
    return before - files.size();
}
