/*
 * Generates the program's entry point, which creates and runs a TamblinApplication.
 */
#include "TamblinApplication.h"

START_JUCE_APPLICATION (TamblinApplication)
