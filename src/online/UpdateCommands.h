#pragma once

namespace online {

// What the main window asks of the updater. Updater implements it; window
// tests record the calls.
class UpdateCommands {
public:
    virtual ~UpdateCommands() = default;

    // The start-up check, when the settings ask for one.
    virtual void CheckUpdateAtStart() = 0;
};

} // namespace online
