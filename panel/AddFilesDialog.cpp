/*
 * Shows a dialog for choosing files or a folder and passes the answer to the owner's callbacks.
 * Both ways of opening meet in start(), which tries the external program first and turns to JUCE's
 * chooser if that does not start or reports failure. Either route ends in deliver(), which updates
 * lastFolder, drops our own outputs from a list of files and calls back. The next start() reads
 * lastFolder through getStartFolder(). The static functions build the patterns and argument lists
 * and touch no state of the dialog.
 */
#include "AddFilesDialog.h"

AddFilesDialog::AddFilesDialog (juce::Component& parentComponent,
                                const juce::StringArray& extensionsToAccept,
                                const InputPaths& paths,
                                FilesChosen filesChosen,
                                FolderChosen folderChosen)
    : parent (parentComponent),
      extensions (extensionsToAccept),
      inputPaths (paths),
      onFilesChosen (std::move (filesChosen)),
      onFolderChosen (std::move (folderChosen))
{
}

AddFilesDialog::~AddFilesDialog() = default;

bool AddFilesDialog::isOpen() const noexcept
{
    return program.isRunning() || fallback.isOpen();
}

void AddFilesDialog::setLastFolder (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative or empty one becomes the empty File,
    // which getStartFolder() skips in favour of the music folder.
    lastFolder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File AddFilesDialog::getStartFolder() const
{
    // The last folder may have gone since; its nearest existing parent is
    // still closer to where the user was than home is.
    for (auto folder = lastFolder; folder != juce::File(); folder = folder.getParentDirectory())
    {
        // With lastFolder at /music/new/album and only /music left, the walk tries album, then
        // new, and returns /music.
        if (folder.isDirectory())
            return folder;

        // The root is its own parent, so without this check the walk would not end when even the
        // root is no directory.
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
    // The running dialog wins whatever its mode: asking for a folder while the files dialog is up
    // brings the files dialog forward and drops the new request.
    if (program.bringForwardIfRunning())
        return;

    // JUCE's chooser is modal: nothing to bring forward.
    if (fallback.isOpen())
        return;

    const auto startFolder = getStartFolder();
    const auto forFolder = mode == Mode::folder;

    // These two builders refer to the locals of start(), so they must not be called after it
    // returns. The answer's callback below copies what it needs instead, as the answer comes
    // later.
    const auto zenity = [&] (const juce::String& path)
    { return forFolder ? zenityFolderArguments (path, title, startFolder)
                       : zenityArguments (path, title, filterName, startFolder, extensions); };
    const auto kdialog = [&] (const juce::String& path)
    { return forFolder ? kdialogFolderArguments (path, title, startFolder)
                       : kdialogArguments (path, title, filterName, startFolder, extensions); };

    const auto started = program.start (zenity,
                                        kdialog,
                                        [this, mode, title, startFolder] (const DialogProgram::Answer& answer)
                                        {
                                            if (answer.kind == DialogProgram::Answer::Kind::chosen)
                                            {
                                                deliver (mode, answer.paths);
                                            }
                                            else if (answer.kind == DialogProgram::Answer::Kind::failed)
                                            {
                                                // The program started but gave no usable answer, so
                                                // the user is asked again with the same title and
                                                // start folder. A cancelled dialog matches neither
                                                // branch and ends without a callback.
                                                openJuceChooser (mode, title, startFolder);
                                            }
                                        });
    if (! started)
        openJuceChooser (mode, title, startFolder);
}

void AddFilesDialog::openJuceChooser (Mode mode, const juce::String& title, const juce::File& startFolder)
{
    const auto forFolder = mode == Mode::folder;
    const auto flags = juce::FileBrowserComponent::openMode
                       | (forFolder ? juce::FileBrowserComponent::canSelectDirectories
                                    : juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems);

    // The extensions filter files, so a folder dialog gets the plain "*" instead.
    fallback.launch (parent,
                     title,
                     startFolder,
                     forFolder ? juce::String ("*") : juceChooserWildcards (extensions),
                     flags,
                     [this, mode] (const juce::Array<juce::File>& files)
                     {
                         juce::StringArray paths;
                         for (const auto& file : files)
                             paths.add (file.getFullPathName());

                         deliver (mode, paths);
                     });
}

void AddFilesDialog::deliver (Mode mode, const juce::StringArray& paths)
{
    // The next dialog shows the chosen folder among its neighbours: one the
    // dialog can be given, a path that is text.
    const auto remember = [this] (const juce::String& path)
    {
        // A file URI begins with its scheme and is no absolute path, so it leaves lastFolder as it
        // was.
        if (juce::File::isAbsolutePath (path))
            lastFolder = juce::File (path).getParentDirectory();
    };

    if (mode == Mode::folder)
    {
        // Choosing /music/album remembers /music, so the next dialog shows album in its list
        // rather than opening inside it.
        remember (paths[0]);

        if (onFolderChosen != nullptr)
            onFolderChosen (paths[0]);
        return;
    }

    // This comes before the outputs are dropped, so the folder is remembered even if no file is
    // kept. For an empty list the index is -1, for which StringArray gives an empty string, and
    // nothing is remembered.
    remember (paths[paths.size() - 1]);

    // Select all in a folder of converted files takes the outputs along:
    // they are left out as a drop of that folder leaves them out. The name
    // of a URI still ends in our suffix, which is ASCII.
    juce::StringArray kept;

    // The first cut serves URIs and Linux paths, the second Windows paths. A cut whose separator
    // is absent returns the text whole, so C:\in\a.wav passes the first and becomes a.wav in the
    // second.
    for (const auto& path : paths)
        if (! inputPaths.isOutputName (path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false)))
            kept.add (path);

    // Five chosen paths with two outputs among them arrive as three paths and the count 2.
    if (onFilesChosen != nullptr)
        onFilesChosen (kept, paths.size() - kept.size());
}

//==============================================================================
juce::StringArray AddFilesDialog::caseBlindPatterns (const juce::StringArray& extensionList)
{
    juce::StringArray patterns;

    // Lower case comes first, so "WAV" and "wav" give the same pattern and the second is not
    // added. "M4a" becomes "*.[mM]4[aA]": a character without another case, such as the 4, needs
    // no bracket.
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
    // The list wav, WAV, flac gives "*.wav;*.flac".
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

    // For the name "Audio|Music" and the extension wav, the last argument is
    // "--file-filter=Audio/Music | *.[wW][aA][vV]". The one bar left divides the name from the
    // patterns, which are separated by spaces.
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
    // kdialog hands its filter to Qt's file dialog, which reads "Name
    // (patterns)" and shows the name; KDE's older "patterns|Name" it shows
    // as it is. Two filters would be split at ";;".
    const auto name = filterName.replace (";;", ";");

    // The start folder and the filter are told apart by position, so they must follow
    // --getopenfilename in this order. --separate-output puts each path on a line of its own;
    // otherwise spaces within names could not be told from those between paths.
    return { program,
             "--getopenfilename",
             juce::File::addTrailingSeparator (startFolder.getFullPathName()),
             name + " (" + caseBlindPatterns (extensionList).joinIntoString (" ") + ")",
             "--multiple",
             "--separate-output",
             "--title",
             title };
}

juce::StringArray AddFilesDialog::zenityFolderArguments (const juce::String& program,
                                                         const juce::String& title,
                                                         const juce::File& startFolder)
{
    // Without --multiple the answer is a single folder, which suits deliver(), as it reads just
    // the first path in folder mode.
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
    // Here too the start folder is positional and must come straight after its option, before
    // --title.
    return { program,
             "--getexistingdirectory",
             juce::File::addTrailingSeparator (startFolder.getFullPathName()),
             "--title",
             title };
}

int AddFilesDialog::leaveOutOutputs (juce::Array<juce::File>& files, const InputPaths& paths)
{
    const auto before = files.size();
    // The test looks at the bare name, so it does not matter which folder a file lies in. The
    // files that stay keep their order, and an empty array returns 0.
    files.removeIf ([&paths] (const juce::File& file)
                    { return paths.isOutputName (file.getFileName()); });
    return before - files.size();
}
