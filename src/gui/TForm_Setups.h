#pragma once

// The setup window: one ship and one of its setups. Left, the top row
// ("Current Setup" with the setup combo box and its command menu,
// "Character" with the requirements marker), the slot list, the secondary
// list area and the three toggle buttons; right, the parameters panel.
//
// Seams for the fitting panel and the secondary list:
//  - AddModuleToFirstFreeSlot(module) and fitModuleInto(module, slot) fit a
//    module with every check (hardpoints, fitting rules) and the full refresh;
//    the slot list also accepts drops of the item drag format of ItemDrag.h.
//  - setupContentChanged(): the setup's drones, implants or boosters were
//    changed in place (fixtures); one undo step through the document's commit,
//    as SetupDocument::changeContent does for the edits of the window itself.
//  - secondaryArea() is the empty widget above the toggle buttons where the
//    secondary list goes; SecondaryListPart (installed per window through
//    setSecondaryListFactory) is told about mode changes and refreshes.
//  - commanderLabel(level) gives the three commander labels, whose pop-up
//    menus the commander code installs.
//  - setNameDialog() replaces the name dialog (tests script it).

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/CalcContext.h"
#include "gui/SetupDocument.h"
#include "gui/ItemDrag.h"
#include "gui/SetupWindowBase.h"
#include "gui/TForm_NewRename.h"
#include "gui/WindowServices.h"
#include "present/NameDialog.h"
#include "present/ParametersPanel.h"
#include "present/SetupWindow.h"
#include "present/WindowSizes.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;

namespace zentyr {

class TForm_Setups;
class TSlotList;
class TParametersPanel;
class THintWindow;
struct TDamageProfile;

// The secondary list of a window, plugged in by its own code.
class SecondaryListPart {
public:
    virtual ~SecondaryListPart() = default;
    // The toggle buttons changed the mode: 0 hidden, 1 drones, 2 projected effects, 3 boosters and implants.
    virtual void modeChanged(int mode) = 0;
    // UpdateSecondaryList: rewrite the list from the setup and the context.
    virtual void UpdateSecondaryList() = 0;
};

class TForm_Setups : public SetupWindowBase {
    Q_OBJECT
public:
    // The window shows `document` (made by the document manager, or a
    // document of its own for a window that is only measured).
    TForm_Setups(const WindowServices& services, SetupDocument& document, const TShip& ship, QWidget* parent = nullptr);
    ~TForm_Setups() override;

    // The opening sequence: false when the player declined to create a setup
    // for a ship without a free one (the window must then be dropped).
    bool Initialize(const TShip& ship);

    const TShip* ship() const override { return ship_; }
    TSetup* setup() const { return document_ ? document_->setup() : nullptr; }
    TCalcContext* context() const { return document_ ? document_->context() : nullptr; }
    // The setup document this window shows (null once it closed).
    SetupDocument* document() const { return document_; }
    // The window that shows `document`, or null.
    static TForm_Setups* of(const SetupDocument* document);
    // What the window was made with (its secondary list and exports use the same).
    const WindowServices& services() const { return services_; }
    bool closing() const { return closing_; }
    const TCharacter* character() const { return context() ? context()->character : nullptr; }

    // Refreshes.
    void UpdateSlotList();
    void UpdateParameters();
    void UpdateSecondaryList();
    void UpdateSetupList();
    void UpdateCharacterList();
    // Requirements text and total price, after an engine run that followed a change.
    void recomputeRequirementsAndPrice();
    // Engine run, then requirements, price and every list.
    void recalculateAndRefresh();

    // Fitting from outside.
    bool AddModuleToFirstFreeSlot(const TModule& module);
    bool fitModuleInto(const TModule& module, int slot);
    void setupContentChanged();

    // Setup selection: loads the named setup of this ship (the combo box change).
    bool selectSetup(const std::string& name);

    // Setup commands.
    void newSetup();
    void renameSetup();
    void duplicateSetup();
    void deleteSetup();
    void copyToClipboard();
    void exportToXml();
    // Starts the picture: taken 1000 ms later without blocking; `done` gets
    // the file written (empty path on failure).
    void saveAsImage(std::function<void(const std::filesystem::path&)> done = {});
    // Writes the picture at once (the delayed step of saveAsImage).
    std::filesystem::path writeImageNow();

    // The character combo box: the pilot.
    void selectCharacter(const TCharacter* character);

    // Window-owned panel settings.
    const TDamageProfile* damageProfile() const { return damageProfile_; }
    void setDamageProfile(const TDamageProfile* profile);
    int defenceMode() const { return defenceMode_; }
    void setDefenceMode(int mode);
    void setLockSignature(double signature);
    double lockSignature() const { return lockSignature_; }
    void setLockTarget(TForm_Setups* target);
    TForm_Setups* lockTarget() const { return document_ ? of(document_->lockTarget()) : nullptr; }

    // Column sizing of the slot list (after every refresh and width change).
    void sizeColumns();

Q_SIGNALS:
    // The damage profile, the defence mode or the lock signature changed
    // (what the workspace keeps of the window beside its document).
    void panelSettingsChanged();

public:

    // The module state click of a row (0..31 slot index).
    void stateClick(int slot, bool left, bool ctrl);
    // "Remove Module" for the selected rows.
    void removeSelectedModules();
    // A charge (or none) for the selected rows.
    void setChargeOnSelection(const TCharge* charge);
    // The implant suggestion click (CPU or powergrid label).
    void Label_ImpClick(bool cpu);
    // Hides the custom hint window (deactivation).
    void hideHint();
    void toggleCargohold();

    // Seams.
    QWidget* secondaryArea() const { return secondaryArea_; }
    int secondaryMode() const { return secondaryMode_; }
    QLabel* commanderLabel(int level) const;
    TSlotList* slotList() const { return slotList_; }
    TParametersPanel* parametersPanel() const { return panel_; }
    QComboBox* setupCombo() const { return ComboBox_Setups; }
    QComboBox* characterCombo() const { return ComboBox_Characters; }
    QMenu* setupMenu() const { return PopupMenu_Setup; }
    const TPanelView& panelView() const { return panelView_; }
    const std::string& requirementsText() const { return requirementsText_; }
    std::int64_t price() const { return price_; }

    using SecondaryListFactory = std::function<std::unique_ptr<SecondaryListPart>(TForm_Setups&)>;
    static void setSecondaryListFactory(SecondaryListFactory factory);
    using NameDialog = std::function<NameDialogResult(NameDialogUse use, const NameDialogLayout& layout,
                                                      const NameTaken& taken)>;
    void setNameDialog(NameDialog dialog) { nameDialog_ = std::move(dialog); }
    // The export dialog; returns the chosen file or nothing.
    using SaveFileDialog = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& start)>;
    void setSaveFileDialog(SaveFileDialog dialog) { saveFileDialog_ = std::move(dialog); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The size chosen at creation: the multiple-document frame opens the window at it.
    QSize sizeHint() const override { return openingSize_; }
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildTopRow(QWidget* parent);
    // The widget of a panel control below this window.
    QWidget* panelControl(PanelControl control);
    std::array<QPointer<QWidget>, kPanelControlCount> panelControls_;
    void buildCargohold();
    void buildWorkArea();
    void connectSlotList();
    void connectPanelMouse();
    void toggleButtonClicked();
    // The slot list's events.
    void slotListWidthChanged();
    void slotDropped(int from, int to, bool rightDrag, QPoint globalPos);
    bool acceptsItemDrag(int slot, const TItemDrag& item);
    void resetHardpointLabels();
    void itemDropped(int slot, const TItemDrag& item);
    void showColumnMenu(int column, QPoint globalPos);
    void columnResizedByUser(int column, int width);
    // Turret and launcher labels red while a dragged module would exceed them.
    void colourHardpointLabels(bool turretsRed, bool launchersRed);
    // The ship's free hardpoints after `added` takes the place of `replaced` (either may be null).
    THardpoints hardpointsWith(const TModule* added, const TModule* replaced) const;
    // What a drop onto a slot is checked against (hardpoints left, class names, keywords).
    TModuleDropSources dropSources() const;
    // The fitting rules for `module` (null: removal) into `slot`, moved from `from` (-1: none); tells refusals.
    bool canFit(const TModule* module, int slot, int from);
    NameTaken setupNameTaken() const;
    QSize openingSize_;
    // What the window's parts need to show their texts whole, measured in its font.
    TSetupWindowNeeds measureNeeds();
    void layoutWorkArea();
    void ComboBox_SetupsChange();
    void ComboBox_CharactersChange();
    bool ensureFreeSetup();
    void releaseSetup();
    NameDialogResult askName(NameDialogUse use, const std::string& proposal, bool checked = false);
    void showSlotMenu(const QPoint& globalPos);
    void showDamageProfileMenu(const QPoint& globalPos);
    void showLockSpeedMenu(const QPoint& globalPos);
    void SpeedButton_Click();
    std::string caption() const;
    // The one refresh of the window after its document changed (see SetupDocument::refreshed).
    void documentRefreshed(bool engine, bool secondary);
    void documentRenamed();

    // The document manager's session-wide signals.
    void followManager();

    WindowServices services_;
    const TShip* ship_;
    QPointer<SetupDocument> document_;
    bool closing_ = false;
    bool closed_ = false;
    bool loading_ = false;

    // Panel state.
    const TDamageProfile* damageProfile_ = nullptr;
    int defenceMode_ = 0;
    double lockSignature_ = 0;
    std::string requirementsText_;
    std::int64_t price_ = 0;
    TPanelView panelView_;
    bool hasPanelView_ = false;
    int secondaryMode_ = 0;
    int lastListWidth_ = -1;
    int lastViewportWidth_ = -1;
    bool cargoholdShown_ = false;

    // Controls.
    QGroupBox* GroupBox_CurrentSetup = nullptr;
    QComboBox* ComboBox_Setups = nullptr;
    QToolButton* ToolButton_NewSetup = nullptr;
    QMenu* PopupMenu_Setup = nullptr;
    QGroupBox* GroupBox_Character = nullptr;
    QComboBox* ComboBox_Characters = nullptr;
    QLabel* Image_Question = nullptr;
    QWidget* Shape_Requirements = nullptr;
    QWidget* workArea_ = nullptr;
    QSplitter* splitter_ = nullptr;
    TSlotList* slotList_ = nullptr;
    QWidget* secondaryArea_ = nullptr;
    QPushButton* SpeedButton_ActiveDrones = nullptr;
    QPushButton* SpeedButton_ProjectedEffects = nullptr;
    QPushButton* SpeedButton_Boosters = nullptr;
    QGroupBox* GroupBox_Cargohold = nullptr;
    TParametersPanel* panel_ = nullptr;
    THintWindow* hint_ = nullptr;
    std::unique_ptr<SecondaryListPart> secondary_;
    NameDialog nameDialog_;
    SaveFileDialog saveFileDialog_;
};

}  // namespace zentyr
