/*
 * Runs at most one asynchronous file dialog on Windows and passes its non-empty results to the
 * caller; on other platforms it shows a notice over the parent, and no choice is ever reported.
 */
#include "FallbackFileChooser.h"

#include "NoFileDialogNotice.h"

void FallbackFileChooser::launch (juce::Component& parent,
                                  const juce::String& title,
                                  const juce::File& start,
                                  const juce::String& wildcards,
                                  int flags,
                                  Chosen onChosen)
{
    if (open)
        return;

#if ! JUCE_WINDOWS
    juce::ignoreUnused (title, start, wildcards, flags, onChosen);
    NoFileDialogNotice::show (parent);
#else
    // Kept in a member because launchAsync returns at once, and a chooser destroyed here would
    // take its dialog with it.
    chooser = std::make_unique<juce::FileChooser> (title, start, wildcards, true, false, &parent);
    open = true;

    chooser->launchAsync (flags,
                          [this, onChosen = std::move (onChosen)] (const juce::FileChooser& answered)
                          {
                              // A cancelled dialog gets here too, with no results; left set, the
                              // flag would block later launches.
                              open = false;

                              juce::Array<juce::File> files;
                              for (const auto& file : answered.getResults())
                                  if (file != juce::File())
                                      files.add (file);

                              if (! files.isEmpty() && onChosen != nullptr)
                                  onChosen (files);
                          });
#endif
}
