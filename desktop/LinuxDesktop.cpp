// JUCE declares its X11 window system and display connection only with this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "LinuxDesktop.h"

#if JUCE_LINUX

#include "EmbeddedData.h"
#include "TextLines.h"

#include <cstring>

namespace
{
// What task bars, switchers and title bars draw, each without rescaling.
constexpr int iconSizes[] = { 16, 32, 48, 64, 128 };

::Display* getDisplay()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        return windowSystem->getDisplay();

    return nullptr;
}

::Window toWindow (void* nativeHandle)
{
    return (::Window) reinterpret_cast<juce::pointer_sized_uint> (nativeHandle);
}

/** _NET_WM_ICON's value: for each size, width, height and the ARGB pixels
    row by row, each in a CARDINAL, which Xlib takes as a long. */
const std::vector<unsigned long>& getIconProperty()
{
    static const auto property = []
    {
        std::vector<unsigned long> data;
        const auto source = juce::ImageFileFormat::loadFrom (EmbeddedData::icon_png, (size_t) EmbeddedData::icon_pngSize);
        if (! source.isValid())
            return data;

        for (const auto size : iconSizes)
        {
            const auto image = source.rescaled (size, size, juce::Graphics::highResamplingQuality);
            data.push_back ((unsigned long) size);
            data.push_back ((unsigned long) size);

            // Non-premultiplied ARGB, as the property wants it.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    data.push_back ((unsigned long) image.getPixelAt (x, y).getARGB());
        }

        return data;
    }();

    return property;
}
} // namespace

juce::String LinuxDesktop::readResources()
{
    auto* display = getDisplay();
    if (display == nullptr)
        return {};

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Any program on the display may set them: only text is taken.
    if (const auto* resources = XResourceManagerString (display); resources != nullptr && TextLines::isValidUtf8 (resources, std::strlen (resources)))
        return juce::String::fromUTF8 (resources);

    return {};
}

void LinuxDesktop::setWindowName (void* nativeHandle, const juce::String& title)
{
    auto* display = getDisplay();
    if (display == nullptr || nativeHandle == nullptr)
        return;

    const auto* utf8 = title.toRawUTF8();
    const auto length = (int) title.getNumBytesAsUTF8();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto utf8String = XInternAtom (display, "UTF8_STRING", False);

    for (const auto* name : { "_NET_WM_NAME", "_NET_WM_ICON_NAME" })
        XChangeProperty (display, toWindow (nativeHandle), XInternAtom (display, name, False), utf8String, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (utf8), length);

    XFlush (display);
}

void LinuxDesktop::setWindowIcons (void* nativeHandle)
{
    auto* display = getDisplay();
    const auto& property = getIconProperty();
    if (display == nullptr || nativeHandle == nullptr || property.empty())
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XChangeProperty (display,
                     toWindow (nativeHandle),
                     XInternAtom (display, "_NET_WM_ICON", False),
                     XA_CARDINAL,
                     32,
                     PropModeReplace,
                     reinterpret_cast<const unsigned char*> (property.data()),
                     (int) property.size());
    XFlush (display);
}

void LinuxDesktop::setUrgent (void* nativeHandle, bool urgent)
{
    auto* display = getDisplay();
    if (display == nullptr || nativeHandle == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Read, change, write: JUCE keeps its input and icon hints in the same
    // property.
    auto* hints = XGetWMHints (display, toWindow (nativeHandle));
    if (hints == nullptr)
        hints = XAllocWMHints();
    if (hints == nullptr)
        return;

    if (urgent)
        hints->flags |= XUrgencyHint;
    else
        hints->flags &= ~XUrgencyHint;

    XSetWMHints (display, toWindow (nativeHandle), hints);
    XFree (hints);
    XFlush (display);
}

#endif
