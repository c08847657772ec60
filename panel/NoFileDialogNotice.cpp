/*
 * Puts up an information box over the given component that names the programs to install and the
 * other ways to add paths; the call returns at once.
 */
#include "NoFileDialogNotice.h"

void NoFileDialogNotice::show (juce::Component& parent)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                            TRANS ("No file dialog"),
                                            TRANS ("No file dialog program was found: install zenity or kdialog. Files and folders can also be dropped on the window, or their paths typed."),
                                            {},
                                            &parent);
}
