#pragma once

// What a window asks of the frame it lives in: to open another window, to
// show an item's information, to hand a market group or the damage profile
// editor to whoever offers them, and a short note in the status bar. The
// main window answers; a window holds only this, not the main window.

#include <QString>
#include <cstdint>

class QWidget;

namespace zentyr {

class SetupWindowBase;
class TForm_CompareSetups;
class TForm_Info;
class TForm_Setups;
class TForm_Suggestions;
struct InfoRequest;
struct TSetup;
struct TShip;

class WindowRequests {
public:
    // A new setup window for the ship; null when none was made.
    virtual SetupWindowBase* openSetupWindow(const TShip& ship) = 0;
    // A new setup window for the setup's ship with that setup selected.
    virtual TForm_Setups* openSetup(TSetup& setup) = 0;
    // The suggestions window of a slot of a setup window (the window's own one follows the new slot).
    virtual TForm_Suggestions* openSuggestions(TForm_Setups& window, int slot) = 0;
    // A new "Compare Setups" window, starting with `first` when given.
    virtual TForm_CompareSetups* openCompareSetups(TForm_Setups* first) = 0;
    // A new information window on the item; it frees itself when closed.
    virtual TForm_Info* showInfo(const InfoRequest& request) = 0;
    // Whether something shows market groups / edits damage profiles; the
    // menu entries asking for them are disabled otherwise.
    virtual bool opensMarketGroups() const = 0;
    virtual void openMarketGroup(std::int64_t marketGroup) = 0;
    virtual bool editsDamageProfiles() const = 0;
    virtual void editDamageProfiles(QWidget* parent) = 0;
    // The status bar's note: the one shown now, and a new one shown for `milliseconds`.
    virtual QString statusNote() const = 0;
    virtual void showStatusNote(const QString& text, int milliseconds) = 0;

protected:
    ~WindowRequests() = default;
};

}  // namespace zentyr
