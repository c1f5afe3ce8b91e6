// The setup dialog's record of display and sound settings. The values live in
// static storage so the dialog's callbacks can write them without a context
// pointer; constructing a ShowSettings resets them. The live run copies the
// record into the show's configuration (ShowConfig, app/show/show_start.h)
// once the dialog has ended; nothing else reads it.
#pragma once

struct ShowSettingsValues {
    int width = 640;
    int height = 480;
    int bitsPerPixel = 32;
    bool fullscreen = false;
    bool sound = false;
    bool alwaysOnTop = false;
    bool secondWindowFlag = false;
    int fsaaSamples = 2;
    int aspectRatio = 0;  // 0 = 4:3, 1 = 16:10, 2 = 16:9
    bool showConfirmed = false;
};

class ShowSettings {
public:
    ShowSettings();  // resets every field to the values above

    int width() const { return values.width; }
    int height() const { return values.height; }
    int bitsPerPixel() const { return values.bitsPerPixel; }
    bool fullscreen() const { return values.fullscreen; }
    bool sound() const { return values.sound; }
    bool alwaysOnTop() const { return values.alwaysOnTop; }
    bool secondWindowFlag() const { return values.secondWindowFlag; }
    int fsaaSamples() const { return values.fsaaSamples; }
    int aspectRatio() const { return values.aspectRatio; }
    bool showConfirmed() const { return values.showConfirmed; }

    // The one process-wide record, written by the dialog logic.
    static ShowSettingsValues values;
};
