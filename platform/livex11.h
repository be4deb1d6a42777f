// The live display over X: a person at an X display plays the layer's user.
// Each shown top-level window is an X window at its screen position showing
// its framebuffer; X input becomes the layer's input; the modal interactions
// open the windows of platform/liveuser. Built only where Xlib is found.
#pragma once

#include <string>

#include "platform/kernel/wintypes.h"

// Opens the display that DISPLAY names, makes the layer's screen the size of
// the display's and registers the live user's interaction hooks. False, with
// the reason in *why ("set DISPLAY", ...), when there is no display or it
// offers no true-colour visual of 24 or 32 bits; the layer is then unchanged.
bool StartLiveDisplay(std::string* why);

// True once the connection to the display is lost (the server ended): the
// quit message was posted with exit code 1, and every later wait or modal
// interaction ends at once.
bool LiveDisplayLost();

// The key input an X key event gives: the virtual key of its keysym without
// modifiers (`base`: letters, digits, Tab, Return, Escape, BackSpace, Delete,
// the arrows, Home, End, Prior, Next, F1 to F12, Shift, Control, Alt), or for
// another printable ASCII key the key of ours that types the character of
// `typed` (the keysym with the event's modifiers), with the Shift it needs;
// a character beyond ASCII (a Latin-1 or Unicode keysym) is typed as the
// bytes of its UTF-8 form (`packet`), as the scripted user types it. False
// for keys without a character or a virtual key of ours (dead keys, input
// methods): they are ignored.
struct LiveKey {
    UINT vk = 0;
    bool byCharacter = false;  // the key stands for a character: `shift` says whether it needs Shift
    bool shift = false;
    std::string packet;  // the bytes typed for a character beyond ASCII (vk is VK_PACKET)
};
bool LiveKeyOf(unsigned long base, unsigned long typed, LiveKey* key);

// Second clicks: a press of the same button within 500 ms and 4 pixels (each
// way) of the last press is a second click (the double click of a class with
// CS_DBLCLKS); the press after a second click is a first one again. Times are
// the X server's milliseconds, which wrap.
class ClickCounter {
public:
    bool Press(unsigned button, unsigned long time, int x, int y);

private:
    unsigned button_ = 0;
    unsigned long time_ = 0;
    int x_ = 0, y_ = 0;
    bool armed_ = false;
};
