/*
 * A character editor window: a combo box chooses a character, tool buttons create, rename,
 * quick-import or delete it, and three page buttons switch a stacked area between a skills tree,
 * an implants tree and the import fields, above a read-only description box. Level and implant
 * changes are built as CharacterEdit values and pushed by commitEdit as commands onto a
 * per-character QUndoStack; each command looks the character up again, applies the edit, then
 * refreshes this editor and the setups that use the character. The window size and the description
 * height are restored from the session options on first show and written back on later resizes.
 * The import page asks a web service for the account's characters, lets the player pick one in
 * TForm_CharImport, then imports that character's sheet. CharEditorTree forwards implant drags,
 * implant drops and the digit and Enter keys to the editor.
 */
#include "gui/TForm_CharacterEditor.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>

#include "core/characters/SkillDatabase.h"
#include "core/online/CharacterImport.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "gui/WindowRequests.h"
#include "gui/TFrame_Fitting.h"
#include "present/ItemInfo.h"
#include "present/MainWindow.h"

namespace zentyr {

namespace {

// Item data: the skill index of a skill node, the implant of an implant node.
constexpr int kSkillRole = Qt::UserRole + 1;
// Holds a TImplant pointer stored as a quintptr: a slot node carries the implant now in that slot,
// which may be null, and a choice node carries its own implant.
constexpr int kImplantRole = Qt::UserRole + 2;
constexpr int kChoiceRole = Qt::UserRole + 3;  // child nodes of the implant tree
// The "active, ticked" module icon stands for the chosen implant.
constexpr int kCheckIcon = 3;

// Turns the stored integer back into a pointer. A null item gives null, and so does a node that
// never got kImplantRole data (a skill or group node), because the empty QVariant converts to 0.
const TImplant* implantOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<const TImplant*>(item->data(0, kImplantRole).value<quintptr>()) : nullptr;
}

// The tree of the editor: implant drops from the fitting panel go to the
// editor; an implant node is dragged out to setup windows, never within the
// tree.
class CharEditorTree : public QTreeWidget {
public:
    // Qt's own item dragging stays off, because it would move nodes inside the tree; drags out are
    // started by hand in mouseMoveEvent. Drops are enabled on the viewport too, since an item view
    // receives drop events there.
    CharEditorTree(TForm_CharacterEditor& editor, const Session& session, QWidget* parent)
        : QTreeWidget(parent), editor_(editor), session_(session) {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragEnabled(false);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { decide(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { decide(e); }
    // Acceptance is checked again at the drop position, because the last move event may have been
    // at another place. The action is accepted before dropImplant runs, since dropImplant may open
    // a yes/no question.
    void dropEvent(QDropEvent* e) override {
        const TImplant* implant = dragged(e);
        if (!implant || !editor_.acceptsImplantAt(*implant, itemAt(e->position().toPoint()))) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        editor_.dropImplant(*implant, itemAt(e->position().toPoint()));
    }
    // A digit is handled only on the skills page, with a skill (child) node current and no
    // modifier except the keypad one, so keypad digits work while Ctrl+3 falls through. Key_3, for
    // example, gives chooseLevel(3). Enter or Return on an implant choice node chooses that
    // implant. Every other key gets the default tree handling.
    void keyPressEvent(QKeyEvent* e) override {
        // 0 to 5 on a selected skill set its level.
        if (editor_.page() == CharEditorPage::Skills && currentItem() && currentItem()->parent() &&
            e->key() >= Qt::Key_0 && e->key() < Qt::Key_0 + kSkillLevels && !(e->modifiers() & ~Qt::KeypadModifier)) {
            editor_.chooseLevel(e->key() - Qt::Key_0);
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem()) {
            if (editor_.page() == CharEditorPage::Implants && currentItem()->parent()) {
                editor_.chooseImplant(currentItem());
                return;
            }
        }
        QTreeWidget::keyPressEvent(e);
    }
    // The context menu code acts on currentItem(), so the right press must make the node under the
    // pointer current before the menu is asked for. A left press records its point as the start of
    // a possible drag.
    void mousePressEvent(QMouseEvent* e) override {
        // A right press selects the node under the pointer.
        if (e->button() == Qt::RightButton)
            if (QTreeWidgetItem* item = itemAt(e->position().toPoint())) setCurrentItem(item);
        if (e->button() == Qt::LeftButton) pressPoint_ = e->position().toPoint();
        QTreeWidget::mousePressEvent(e);
    }
    // A drag starts once the left button has moved at least the platform's drag distance
    // (Manhattan length) from the press point. The node is taken at the press point, not at the
    // current position. The point is reset first, so one press tries at most one drag. When no
    // mime data comes back (not the implants page, or a node without an implant), the move goes to
    // the base class so drag-selecting still works. exec blocks until the drop ends, and the copy
    // action leaves the tree unchanged.
    void mouseMoveEvent(QMouseEvent* e) override {
        if ((e->buttons() & Qt::LeftButton) && pressPoint_ &&
            (e->position().toPoint() - *pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            QMimeData* mime = editor_.implantDragData(itemAt(*pressPoint_));
            pressPoint_.reset();
            if (mime) {
                auto* drag = new QDrag(this);
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
                return;
            }
        }
        QTreeWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Without this reset, a later move with the button down but no fresh press in the tree
        // could start a drag from an old point.
        pressPoint_.reset();
        QTreeWidget::mouseReleaseEvent(e);
    }

private:
    // Drags that started in this tree, and any drag while another page is shown, yield nothing.
    // Otherwise the mime data is decoded as a fitting item, whose implant member is null when the
    // item is not an implant.
    const TImplant* dragged(QDropEvent* e) const {
        if (e->source() == this || editor_.page() != CharEditorPage::Implants) return nullptr;
        const std::optional<FittingItem> item = FittingItemFromMime(session_, e->mimeData());
        return item ? item->implant : nullptr;
    }
    // Shared by the enter and move handlers; both event types derive from QDropEvent and have
    // position(). Every move is judged at its own position, so the cursor shows at once whether a
    // drop there would be taken.
    template <class Event>
    void decide(Event* e) {
        const TImplant* implant = dragged(e);
        if (implant && editor_.acceptsImplantAt(*implant, itemAt(e->position().toPoint()))) e->acceptProposedAction();
        else e->ignore();
    }

    TForm_CharacterEditor& editor_;
    const Session& session_;
    std::optional<QPoint> pressPoint_;
};

}  // namespace

// Builds every widget, then restores sizes and picks the first character. The fill runs with
// signals blocked, and adding to an empty combo box already makes index 0 current, so
// setCurrentIndex(0) may emit nothing. That is why page_ is set first and
// ComboBox_CharactersChange is called by hand at the end.
TForm_CharacterEditor::TForm_CharacterEditor(const WindowServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("TForm_CharacterEditor"));
    setWindowTitle(toQt(kCharacterEditorCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    const ImageLists& icons = services_.images;
    setWindowIcon(icons.interfaceIcon(kCharEditorWindowIcon));
    // Character edits reported by the document manager reach characterChanged, which ignores every
    // character except the one shown.
    connect(&services_.documents, &DocumentManager::characterEdited, this, [this](const TCharacter* character) {
        if (character) characterChanged(*character);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    // The character choice and its tool buttons.
    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    ComboBox_Characters = new QComboBox(this);
    ComboBox_Characters->setObjectName(QStringLiteral("ComboBox_Characters"));
    ComboBox_Characters->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox_Characters->setMinimumContentsLength(12);
    connect(ComboBox_Characters, &QComboBox::currentIndexChanged, this, [this](int) { ComboBox_CharactersChange(); });
    top->addWidget(ComboBox_Characters, 1);
    // One tool button per entry of CharEditorToolButtons, stored in ToolButtons_ by the tool's
    // enum value, which is the index toolButton() uses later.
    for (const CharEditorToolButton& b : CharEditorToolButtons()) {
        auto* button = new QToolButton(this);
        button->setObjectName(toQt(b.name));
        button->setToolTip(toQt(b.hint));
        button->setAutoRaise(true);
        const QIcon icon = icons.interfaceIcon(b.interfaceIcon);
        // With no icon available, the first letter of the hint is shown as text so the button
        // still has a face.
        if (icon.isNull()) button->setText(toQt(b.hint).left(1));
        else button->setIcon(icon);
        ToolButtons_[static_cast<int>(b.tool)] = button;
        top->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, tool = b.tool] {
            switch (tool) {
                case CharEditorTool::Create: createCharacter(); break;
                case CharEditorTool::Rename: renameCharacter(); break;
                case CharEditorTool::QuickImport: quickImport(); break;
                case CharEditorTool::Delete: deleteCharacter(); break;
            }
        });
    }
    layout->addLayout(top);

    // The page buttons.
    auto* pages = new QHBoxLayout;
    pages->setSpacing(2);
    // The three page buttons are exclusive, and button i stands for CharEditorPage value i;
    // pageButton() and showPage rely on that order.
    auto* pageGroup = new QButtonGroup(this);
    pageGroup->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(toQt(kCharEditorPageCaptions[i]), this);
        button->setObjectName(QStringLiteral("SpeedButton_") + toQt(kCharEditorPageCaptions[i]));
        button->setCheckable(true);
        pageGroup->addButton(button, i);
        PageButtons_[i] = button;
        pages->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, i] { showPage(static_cast<CharEditorPage>(i)); });
    }
    layout->addLayout(pages);

    // The tree (or the import fields) over the description box.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter_Description"));
    splitter_->setChildrenCollapsible(false);
    stack_ = new QStackedWidget(splitter_);
    TreeView = new CharEditorTree(*this, services_.session, stack_);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView->setIconSize(QSize(16, 16));
    stack_->addWidget(TreeView);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeView_Change(); });
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { TreeView_DblClick(item); });
    // Shows nothing on the import page. On the skills page, a group node gets a temporary menu,
    // deleted on close, whose level actions set every skill of that group; no node gives no menu;
    // a skill node gets the shared level menu. On the implants page the implant menu shows even
    // over empty space, and its Show Info entry is then disabled.
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = page_ == CharEditorPage::Skills ? PopupMenu_Level : PopupMenu_Implant;
        QTreeWidgetItem* item = TreeView->currentItem();
        if (page_ == CharEditorPage::Import) return;
        if (page_ == CharEditorPage::Skills && item && !item->parent()) {
            // A group: every skill of it at one level.
            auto* group = new QMenu(this);
            group->setObjectName(QStringLiteral("PopupMenu_Group"));
            group->setAttribute(Qt::WA_DeleteOnClose);
            QMenu* all = group->addMenu(toQt(kSetAllToLevelCaption));
            for (int l = 0; l < kSkillLevels; ++l)
                connect(all->addAction(toQt(LevelItemCaption(l))), &QAction::triggered, this,
                        [this, item, l] { setGroupLevel(item, l); });
            group->popup(TreeView->viewport()->mapToGlobal(pos));
            return;
        }
        if (page_ == CharEditorPage::Skills && !item) return;
        menu->popup(TreeView->viewport()->mapToGlobal(pos));
    });

    Panel_Import = new QWidget(stack_);
    Panel_Import->setObjectName(QStringLiteral("Panel_Import"));
    auto* form = new QGridLayout(Panel_Import);
    form->addWidget(new QLabel(QStringLiteral("User ID"), Panel_Import), 0, 0);
    Edit_UserID = new QLineEdit(Panel_Import);
    Edit_UserID->setObjectName(QStringLiteral("Edit_UserID"));
    form->addWidget(Edit_UserID, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("API key"), Panel_Import), 1, 0);
    Edit_APIKey = new QLineEdit(Panel_Import);
    Edit_APIKey->setObjectName(QStringLiteral("Edit_APIKey"));
    // A key is a password: hidden unless the player asks to see it.
    Edit_APIKey->setEchoMode(QLineEdit::Password);
    form->addWidget(Edit_APIKey, 1, 1);
    CheckBox_ShowKey = new QCheckBox(QStringLiteral("Show"), Panel_Import);
    CheckBox_ShowKey->setObjectName(QStringLiteral("CheckBox_ShowKey"));
    connect(CheckBox_ShowKey, &QCheckBox::toggled, this,
            [this](bool show) { Edit_APIKey->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password); });
    form->addWidget(CheckBox_ShowKey, 1, 2);
    Button_Connect = new QPushButton(QStringLiteral("Connect"), Panel_Import);
    Button_Connect->setObjectName(QStringLiteral("Button_Connect"));
    form->addWidget(Button_Connect, 2, 1, Qt::AlignRight);
    form->setRowStretch(3, 1);
    stack_->addWidget(Panel_Import);
    // The Connect button is enabled only when ConnectEnabled accepts both fields. The check runs
    // on each edit of either field and once at construction, so the state is right before anything
    // is typed.
    auto connectState = [this] {
        Button_Connect->setEnabled(ConnectEnabled(fromQt(Edit_UserID->text()), fromQt(Edit_APIKey->text())));
    };
    connect(Edit_UserID, &QLineEdit::textChanged, this, connectState);
    connect(Edit_APIKey, &QLineEdit::textChanged, this, connectState);
    connect(Button_Connect, &QPushButton::clicked, this, &TForm_CharacterEditor::connectClick);
    connectState();

    // The description box's resizes pass through eventFilter, which stores its height. The stretch
    // factors give any extra height to the tree or import stack, not to the box.
    GroupBox_Description = new QGroupBox(QStringLiteral("Description"), splitter_);
    GroupBox_Description->setObjectName(QStringLiteral("GroupBox_Description"));
    GroupBox_Description->setMinimumHeight(kCharEditorDescriptionMin);
    auto* descLayout = new QVBoxLayout(GroupBox_Description);
    descLayout->setContentsMargins(4, 2, 4, 4);
    Memo_Description = new QPlainTextEdit(GroupBox_Description);
    Memo_Description->setObjectName(QStringLiteral("Memo_Description"));
    Memo_Description->setReadOnly(true);
    descLayout->addWidget(Memo_Description);
    splitter_->addWidget(stack_);
    splitter_->addWidget(GroupBox_Description);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    GroupBox_Description->installEventFilter(this);
    layout->addWidget(splitter_, 1);

    // The level menu of skill nodes.
    PopupMenu_Level = new QMenu(this);
    PopupMenu_Level->setObjectName(QStringLiteral("PopupMenu_Level"));
    auto* levels = new QActionGroup(PopupMenu_Level);
    // Action l of the level menu sets level l, and prepareLevelMenu also ticks the action by
    // position, so the actions must stay in level order. ExclusiveOptional allows no action to be
    // ticked, which is the case when prepareLevelMenu finds no level.
    for (int l = 0; l < kSkillLevels; ++l) {
        QAction* a = PopupMenu_Level->addAction(toQt(LevelItemCaption(l)));
        a->setCheckable(true);
        levels->addAction(a);
        connect(a, &QAction::triggered, this, [this, l] { chooseLevel(l); });
    }
    levels->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    connect(PopupMenu_Level, &QMenu::aboutToShow, this, &TForm_CharacterEditor::prepareLevelMenu);

    // The implant menu: "Show Info", enabled on a node that carries an implant.
    PopupMenu_Implant = new QMenu(this);
    PopupMenu_Implant->setObjectName(QStringLiteral("PopupMenu_Implant"));
    QAction* info = PopupMenu_Implant->addAction(QStringLiteral("Show Info"));
    info->setObjectName(QStringLiteral("ShowInfo"));
    // The enabled state is worked out each time the menu opens, from the node that is current at
    // that moment.
    connect(PopupMenu_Implant, &QMenu::aboutToShow, this,
            [this, info] { info->setEnabled(implantOf(TreeView->currentItem()) != nullptr); });
    connect(info, &QAction::triggered, this, [this] {
        if (const TImplant* implant = implantOf(TreeView->currentItem())) services_.requests.showInfo(InfoRequest::Implant(*implant));
    });

    // Restored from the options; the description's height too.
    const TOptions& o = services_.session.options;
    // The constructor's sizes are a first guess; showEvent resizes the outer frame again. The
    // split gives the tree the stored height minus 120, at least 100: a stored height of 500 gives
    // 380 for the tree and the stored description height, at least its minimum, for the box.
    resize(std::max(o.charEditorWidth, minimumSizeHint().width()), std::max(o.charEditorHeight, 200));
    splitter_->setSizes({std::max(o.charEditorHeight - 120, 100), std::max(o.charEditorDescHeight, kCharEditorDescriptionMin)});

    fillCharacterCombo();
    ComboBox_Characters->setCurrentIndex(ComboBox_Characters->count() > 0 ? 0 : -1);
    page_ = CharEditorPage::Skills;
    PageButtons_[0]->setChecked(true);
    ComboBox_CharactersChange();
}

TForm_CharacterEditor::~TForm_CharacterEditor() = default;

// ToolButtons_ is filled by the constructor's loop, one entry per enum value.
QToolButton* TForm_CharacterEditor::toolButton(CharEditorTool tool) const { return ToolButtons_[static_cast<int>(tool)]; }

QPushButton* TForm_CharacterEditor::pageButton(CharEditorPage page) const { return PageButtons_[static_cast<int>(page)]; }

// Runs its body only on the first show. When the editor sits in an MDI subwindow, the subwindow
// frame is sized, and it is the frame's size that resizeEvent stores. If the stored width still
// equals the TOptions default, the width is worked out from the widest skill text (at level 5) or
// implant name, plus two indents, the icon, 8 pixels, a scroll bar and the gap between frame and
// viewport. The result is clamped between that width and 640: text 300 wide plus 80 of chrome with
// a stored width of 250 gives 380.
void TForm_CharacterEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // Width and height are restored on show, never below what the controls need.
    const TOptions& o = services_.session.options;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    const QSize least = frame->minimumSizeHint();
    int width = std::max(o.charEditorWidth, least.width());
    if (o.charEditorWidth == TOptions{}.charEditorWidth) {
        // Never sized by the player: wide enough for the longest node text in this font.
        const QFontMetrics fm(TreeView->font());
        const TSkillDatabase& db = services_.session.skills;
        int longest = 0;
        for (const TSkill& skill : db.skills)
            longest = std::max(longest, fm.horizontalAdvance(toQt(SkillNodeText(skill.name, 5))));
        for (const TImplant& implant : db.implants) longest = std::max(longest, fm.horizontalAdvance(toQt(implant.name)));
        const int chrome = 2 * TreeView->indentation() + TreeView->iconSize().width() + 8 +
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent) + (frame->width() - TreeView->viewport()->width());
        width = std::clamp(longest + chrome, width, 640);
    }
    frame->resize(width, std::max(o.charEditorHeight, least.height()));
}

// Before the first show, resizes (such as the constructor's) are not saved. showEvent sets
// shownOnce_ before sizing the frame, so the size it picks does get saved. The frame's size is
// stored, and the options are marked modified only when a value really changes.
void TForm_CharacterEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!shownOnce_) return;
    TOptions& o = services_.session.options;
    const QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    if (o.charEditorWidth != frame->width() || o.charEditorHeight != frame->height()) {
        o.charEditorWidth = frame->width();
        o.charEditorHeight = frame->height();
        o.modified = true;
    }
}

// Saves the description box height only after the first show, so the splitter's initial layout
// does not overwrite it. The event is always passed on and never eaten.
bool TForm_CharacterEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GroupBox_Description && event->type() == QEvent::Resize && shownOnce_) {
        TOptions& o = services_.session.options;
        if (o.charEditorDescHeight != GroupBox_Description->height()) {
            o.charEditorDescHeight = GroupBox_Description->height();
            o.modified = true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- character choice

void TForm_CharacterEditor::fillCharacterCombo() {
    // Signals are blocked so that clearing and refilling do not run ComboBox_CharactersChange once
    // per step; the caller has to run it afterwards.
    ComboBox_Characters->blockSignals(true);
    ComboBox_Characters->clear();
    for (const auto& c : services_.session.skills.characters) ComboBox_Characters->addItem(toQt(c->name));
    ComboBox_Characters->blockSignals(false);
}

// The match is exact and case-sensitive. An unknown name leaves the choice as it is; a found one
// changes the index with signals on, so the change handler runs when the index differs.
void TForm_CharacterEditor::selectCharacter(const std::string& name) {
    const int index = ComboBox_Characters->findText(toQt(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) ComboBox_Characters->setCurrentIndex(index);
}

// The character is found by the combo box's text. Button states and the active undo stack are
// updated before the early return, so with no character the buttons reflect that and the group
// gets a null stack. On the import page the page is rebuilt, so the fields show the new
// character's ID and key; the tree pages are refreshed in place.
void TForm_CharacterEditor::ComboBox_CharactersChange() {
    current_ = ComboBox_Characters->currentIndex() >= 0
                   ? FindCharacter(services_.session.skills, fromQt(ComboBox_Characters->currentText()))
                   : nullptr;
    updateStates();
    activateUndoStack();
    if (!current_) {
        Edit_UserID->clear();
        Edit_APIKey->clear();
        TreeView->clear();
        Memo_Description->clear();
        return;
    }
    // The tree is refreshed in place: the open groups stay open.
    if (page_ == CharEditorPage::Import) rebuildPage();
    else refreshPage();
}

// All three page buttons share one enabled flag from CharEditorStatesOf.
void TForm_CharacterEditor::updateStates() {
    const CharEditorStates s = CharEditorStatesOf(current_);
    toolButton(CharEditorTool::Create)->setEnabled(s.create);
    toolButton(CharEditorTool::Rename)->setEnabled(s.rename);
    toolButton(CharEditorTool::QuickImport)->setEnabled(s.quickImport);
    toolButton(CharEditorTool::Delete)->setEnabled(s.remove);
    for (QPushButton* b : PageButtons_) b->setEnabled(s.pages);
}

// Called by the document manager's signal and by undo commands; the address comparison skips
// characters other than the one shown.
void TForm_CharacterEditor::characterChanged(const TCharacter& character) {
    if (&character != current_) return;
    updateStates();
    refreshPage();
}

// ---------------------------------------------------------------- pages

void TForm_CharacterEditor::showPage(CharEditorPage page) {
    // When the page changes, this unchecks the old page's button. If there is no character, or the
    // page is unchanged, the old button is checked again, which undoes the check the click gave
    // the clicked button in the exclusive group.
    PageButtons_[static_cast<int>(page_)]->setChecked(page_ == page);
    if (!current_ || page == page_) {
        PageButtons_[static_cast<int>(page_)]->setChecked(true);
        return;
    }
    page_ = page;
    PageButtons_[static_cast<int>(page)]->setChecked(true);
    rebuildPage();
}

// Full rebuild for page_. The import page hides the tree, clears it, and fills the fields from the
// character (empty without one), with the import help text in the description box.
void TForm_CharacterEditor::rebuildPage() {
    Memo_Description->clear();
    switch (page_) {
        case CharEditorPage::Skills:
            stack_->setCurrentWidget(TreeView);
            buildSkills();
            break;
        case CharEditorPage::Implants:
            stack_->setCurrentWidget(TreeView);
            buildImplants();
            break;
        case CharEditorPage::Import:
            stack_->setCurrentWidget(Panel_Import);
            TreeView->clear();
            Edit_UserID->setText(current_ ? toQt(current_->userId) : QString());
            Edit_APIKey->setText(current_ ? toQt(current_->apiKey) : QString());
            Memo_Description->setPlainText(toQtLines(ImportHelpText()));
            break;
    }
}

// Does nothing without a character or on the import page, which has no tree to refresh.
void TForm_CharacterEditor::refreshPage() {
    if (!current_) return;
    switch (page_) {
        case CharEditorPage::Skills: refreshSkills(); break;
        case CharEditorPage::Implants: refreshImplants(); break;
        case CharEditorPage::Import: break;
    }
}

void TForm_CharacterEditor::buildSkills() {
    // Clearing with signals blocked keeps currentItemChanged, and so TreeView_Change, from firing
    // for each removed node.
    TreeView->blockSignals(true);
    TreeView->clear();
    TreeView->blockSignals(false);
    if (!current_) return;
    // Top-level nodes are groups and their children are skills; each skill node keeps its index
    // into the database's skills in kSkillRole, the key that refresh, description and level
    // changes all use.
    for (const SkillGroupNode& g : SkillTree(services_.session.skills, *current_)) {
        auto* group = new QTreeWidgetItem(TreeView, QStringList{toQt(g.name)});
        for (const SkillNode& s : g.skills) {
            auto* node = new QTreeWidgetItem(group, QStringList{toQt(s.text)});
            node->setData(0, kSkillRole, s.skillIndex);
        }
    }
}

// An empty tree is built in full. Otherwise only the texts change, so expanded groups and the
// selection stay. A node whose index is out of range of the database or the character's levels
// keeps its old text.
void TForm_CharacterEditor::refreshSkills() {
    if (TreeView->topLevelItemCount() == 0) {
        buildSkills();
        return;
    }
    const TSkillDatabase& db = services_.session.skills;
    for (int g = 0; g < TreeView->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = TreeView->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* node = group->child(i);
            const auto index = static_cast<std::size_t>(node->data(0, kSkillRole).toInt());
            if (index >= db.skills.size() || index >= current_->skillLevels.size()) continue;
            node->setText(0, toQt(SkillNodeText(db.skills[index].name, current_->skillLevels[index])));
        }
    }
}

// One top-level node per implant slot, carrying the slot's implant and its icon when the icon
// index is 0 or more. Its children are the choices, and a checked choice gets the tick icon.
void TForm_CharacterEditor::buildImplants() {
    TreeView->blockSignals(true);
    TreeView->clear();
    TreeView->blockSignals(false);
    if (!current_) return;
    const ImageLists& icons = services_.images;
    for (const ImplantSlotNode& s : ImplantTree(services_.session.skills, *current_)) {
        auto* slot = new QTreeWidgetItem(TreeView, QStringList{toQt(s.text)});
        slot->setData(0, kImplantRole, QVariant::fromValue(reinterpret_cast<quintptr>(s.implant)));
        if (s.icon >= 0) slot->setIcon(0, icons.module(s.icon));
        for (const ImplantChoiceNode& c : s.choices) {
            auto* child = new QTreeWidgetItem(slot, QStringList{toQt(c.text)});
            child->setData(0, kImplantRole, QVariant::fromValue(reinterpret_cast<quintptr>(c.implant)));
            child->setData(0, kChoiceRole, true);
            if (c.checked) child->setIcon(0, icons.module(kCheckIcon));
        }
    }
}

// Rebuilds unless the tree has exactly kImplantSlots top-level nodes. Otherwise slot text, icon
// and implant are replaced in place, and for the children only the tick icon is updated, over as
// many as both the tree and the new data have.
void TForm_CharacterEditor::refreshImplants() {
    if (TreeView->topLevelItemCount() != kImplantSlots) {
        buildImplants();
        return;
    }
    const ImageLists& icons = services_.images;
    const auto slots = ImplantTree(services_.session.skills, *current_);
    for (int i = 0; i < kImplantSlots; ++i) {
        const ImplantSlotNode& s = slots[static_cast<std::size_t>(i)];
        QTreeWidgetItem* slot = TreeView->topLevelItem(i);
        slot->setText(0, toQt(s.text));
        slot->setIcon(0, s.icon >= 0 ? icons.module(s.icon) : QIcon());
        slot->setData(0, kImplantRole, QVariant::fromValue(reinterpret_cast<quintptr>(s.implant)));
        for (int c = 0; c < slot->childCount() && c < static_cast<int>(s.choices.size()); ++c)
            slot->child(c)->setIcon(0, s.choices[static_cast<std::size_t>(c)].checked ? icons.module(kCheckIcon) : QIcon());
    }
}

// On the skills page only a skill node shows a description, and a group node or a bad index clears
// it. On the implants page any node with an implant shows one. On the import page the help text is
// left in place.
void TForm_CharacterEditor::TreeView_Change() {
    QTreeWidgetItem* item = TreeView->currentItem();
    const TSkillDatabase& db = services_.session.skills;
    if (page_ == CharEditorPage::Skills) {
        if (item && item->parent()) {
            const auto index = static_cast<std::size_t>(item->data(0, kSkillRole).toInt());
            Memo_Description->setPlainText(index < db.skills.size() ? toQtLines(DescriptionText(db.skills[index].description))
                                                                    : QString());
        } else {
            Memo_Description->clear();
        }
    } else if (page_ == CharEditorPage::Implants) {
        const TImplant* implant = implantOf(item);
        Memo_Description->setPlainText(implant ? toQtLines(DescriptionText(implant->description)) : QString());
    }
}

// Double clicks on top-level nodes are ignored here and keep Qt's default expand and collapse.
void TForm_CharacterEditor::TreeView_DblClick(QTreeWidgetItem* item) {
    if (!item || !item->parent()) return;
    // On a skill it opens the information window; on an implant it chooses it.
    if (page_ == CharEditorPage::Implants) {
        chooseImplant(item);
    } else if (page_ == CharEditorPage::Skills) {
        const auto index = static_cast<std::size_t>(item->data(0, kSkillRole).toInt());
        const TSkillDatabase& db = services_.session.skills;
        if (index < db.skills.size()) services_.requests.showInfo(InfoRequest::Skill(db.skills[index]));
    }
}

// Runs each time the level menu is about to show and ticks the action whose position
// CheckedLevelItem gives for the current skill's level. A result of -1 leaves every action
// unticked.
void TForm_CharacterEditor::prepareLevelMenu() {
    QTreeWidgetItem* item = TreeView->currentItem();
    int checked = -1;
    if (current_ && item && item->parent()) {
        const auto index = static_cast<std::size_t>(item->data(0, kSkillRole).toInt());
        if (index < current_->skillLevels.size()) checked = CheckedLevelItem(current_->skillLevels[index]);
    }
    const QList<QAction*> items = PopupMenu_Level->actions();
    for (int l = 0; l < items.size(); ++l) items[l]->setChecked(l == checked);
}

// The group pointer was captured when the temporary menu opened, so it is acted on only while
// still a top-level node of this tree and only on the skills page. Skill nodes with a negative
// index are left out.
void TForm_CharacterEditor::setGroupLevel(QTreeWidgetItem* group, int level) {
    if (!current_ || page_ != CharEditorPage::Skills || !group || group->parent() ||
        TreeView->indexOfTopLevelItem(group) < 0)
        return;
    std::vector<std::size_t> skills;
    for (int i = 0; i < group->childCount(); ++i)
        if (const int skill = group->child(i)->data(0, kSkillRole).toInt(); skill >= 0)
            skills.push_back(static_cast<std::size_t>(skill));
    // One step, one refresh of the editor and of the setups that use the character.
    commitEdit(SkillLevelsEdit(services_.session.skills, *current_, skills, level, true));
}

// Reached from digit keys and the level menu; acts on the current skill node only.
void TForm_CharacterEditor::chooseLevel(int level) {
    QTreeWidgetItem* item = TreeView->currentItem();
    if (!current_ || page_ != CharEditorPage::Skills || !item || !item->parent()) return;
    const int skill = item->data(0, kSkillRole).toInt();
    if (skill < 0) return;
    const std::size_t skills[] = {static_cast<std::size_t>(skill)};
    commitEdit(SkillLevelsEdit(services_.session.skills, *current_, skills, level, false));
}

namespace {

// An edit of one character on the editor's undo stack. The character is
// looked up again before each run: a deleted one is left alone.
class CharacterEditCommand : public QUndoCommand {
public:
    // Keeps the character's address, not a copy; the command's text is the edit's caption.
    CharacterEditCommand(TForm_CharacterEditor& editor, DocumentManager& documents, const TCharacter& character,
                         CharacterEdit edit)
        : QUndoCommand(toQt(edit.caption)), editor_(editor), documents_(documents), character_(&character),
          edit_(std::move(edit)) {}
    void redo() override { run(false); }
    void undo() override { run(true); }

private:
    // characterRecord looks the address up again, and a null result skips the run, so undoing
    // after the character is gone changes nothing. After the edit is applied, the editor and the
    // setups that use the character are refreshed.
    void run(bool undo) {
        TCharacter* c = documents_.characterRecord(character_);
        if (!c) return;
        ApplyCharacterEdit(*c, edit_, undo);
        editor_.characterChanged(*c);
        documents_.refreshForCharacter(c);
    }
    TForm_CharacterEditor& editor_;
    DocumentManager& documents_;
    const TCharacter* character_;
    CharacterEdit edit_;
};

}  // namespace

// One stack per character, keyed by address and created on first use. The stack is a child of the
// editor, so it is deleted with the editor, and it joins the undo group when one exists. Returns
// null with no character.
QUndoStack* TForm_CharacterEditor::undoStack() {
    if (!current_) return nullptr;
    QUndoStack*& stack = undoStacks_[current_];
    if (!stack) {
        stack = new QUndoStack(this);
        if (QUndoGroup* group = services_.undoGroup) group->addStack(stack);
    }
    return stack;
}

// Changes the group's active stack only while this editor's MDI subwindow is the active one, so
// another window's undo is not taken over. With no character, undoStack() is null, and that null
// becomes the active stack.
void TForm_CharacterEditor::activateUndoStack() {
    QUndoGroup* group = services_.undoGroup;
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!group || !area || !parentWidget() || area->activeSubWindow() != parentWidget()) return;
    group->setActiveStack(undoStack());
}

// Empty edits make no undo step. QUndoStack::push calls redo at once, and that call is what
// applies the edit.
void TForm_CharacterEditor::commitEdit(CharacterEdit edit) {
    if (!current_ || edit.empty()) return;
    QUndoStack* stack = undoStack();
    activateUndoStack();
    stack->push(new CharacterEditCommand(*this, services_.documents, *current_, std::move(edit)));
}

// ---------------------------------------------------------------- implants

void TForm_CharacterEditor::chooseImplant(QTreeWidgetItem* child) {
    // Slot numbers start at 1: the first top-level node is slot 1. The chosen child is made
    // current afterwards so the selection stays on it.
    if (!current_ || page_ != CharEditorPage::Implants || !child || !child->parent()) return;
    const int slot = TreeView->indexOfTopLevelItem(child->parent()) + 1;
    if (slot < 1 || slot > kImplantSlots) return;
    commitEdit(ImplantEdit(*current_, slot, implantOf(child)));
    TreeView->setCurrentItem(child);
}

// A child target counts as a choice node and a top-level one as a slot node, with its implant and
// text. With no target the default place is passed. ImplantDropAccepted makes the decision.
bool TForm_CharacterEditor::acceptsImplantAt(const TImplant& implant, QTreeWidgetItem* target) const {
    if (page_ != CharEditorPage::Implants || !current_) return false;
    ImplantDropPlace place;
    if (target) {
        place.kind = target->parent() ? ImplantDropPlace::ChoiceNode : ImplantDropPlace::SlotNode;
        place.slotImplant = implantOf(target);
        place.slotText = fromQt(target->text(0));
    }
    return ImplantDropAccepted(place, implant);
}

// Only nodes that carry an implant, on the implants page, can be dragged. The implant is wrapped
// as a fitting item so setup windows read it like any fitting item.
QMimeData* TForm_CharacterEditor::implantDragData(QTreeWidgetItem* node) const {
    if (page_ != CharEditorPage::Implants || !current_ || !node) return nullptr;
    const TImplant* implant = implantOf(node);
    if (!implant) return nullptr;
    FittingItem item;
    item.implant = implant;
    return FittingItemMimeData(services_.session, item);
}

// The slot comes from the implant's own slot number, which must be 1 to kImplantSlots, not from
// the target node. For the question, any target counts as a slot node. A "no" answer makes no
// change and returns false.
bool TForm_CharacterEditor::dropImplant(const TImplant& implant, QTreeWidgetItem* target) {
    if (!acceptsImplantAt(implant, target) || implant.slot < 1 || implant.slot > kImplantSlots) return false;
    ImplantDropPlace place;
    if (target) place.kind = ImplantDropPlace::SlotNode;
    if (const auto question = ImplantDropQuestion(place, *current_, implant))
        if (!services_.prompter.askYesNo(*question)) return false;
    commitEdit(ImplantEdit(*current_, implant.slot, &implant));
    // The child of that implant is the one that stays selected.
    if (QTreeWidgetItem* slot = TreeView->topLevelItem(implant.slot - 1))
        for (int i = 0; i < slot->childCount(); ++i)
            if (implantOf(slot->child(i)) == &implant) TreeView->setCurrentItem(slot->child(i));
    return true;
}

// ---------------------------------------------------------------- create, rename, delete

NameDialogResult TForm_CharacterEditor::askName(NameDialogUse use) {
    // A set nameDialog_ replaces both dialogs. Without a character, a rename request falls through
    // to the new-character dialog.
    if (nameDialog_) return nameDialog_(use);
    if (use == NameDialogUse::RenameCharacter && current_)
        return TForm_NewRename_ShowRenameCharacterDialog(this, services_.session.skills, *current_);
    return TForm_NewRename_ShowNewCharacterDialog(this, services_.session.skills);
}

// A rejected dialog, an empty name or a name already in use creates nothing, and an exception from
// AddCharacter is shown as a message. The entry is added and chosen with signals blocked, then the
// change handler runs once, and other windows are told the list changed.
void TForm_CharacterEditor::createCharacter() {
    const NameDialogResult r = askName(NameDialogUse::NewCharacter);
    TSkillDatabase& db = services_.session.skills;
    if (!r.accepted || r.text.empty() || FindCharacter(db, r.text)) return;
    try {
        AddCharacter(db, r.text);
    } catch (const std::exception& e) {
        services_.prompter.showMessage(e.what());
        return;
    }
    ComboBox_Characters->blockSignals(true);
    ComboBox_Characters->addItem(toQt(r.text));
    ComboBox_Characters->setCurrentIndex(ComboBox_Characters->count() - 1);
    ComboBox_Characters->blockSignals(false);
    ComboBox_CharactersChange();
    Q_EMIT services_.documents.charactersChanged();
}

// Refuses the same cases as createCharacter. The character keeps its address, so only the combo
// text changes, and no change handler is needed.
void TForm_CharacterEditor::renameCharacter() {
    if (!current_) return;
    const NameDialogResult r = askName(NameDialogUse::RenameCharacter);
    TSkillDatabase& db = services_.session.skills;
    if (!r.accepted || r.text.empty() || FindCharacter(db, r.text)) return;
    try {
        RenameCharacter(db, *current_, r.text);
    } catch (const std::exception& e) {
        services_.prompter.showMessage(e.what());
        return;
    }
    const int index = ComboBox_Characters->currentIndex();
    ComboBox_Characters->blockSignals(true);
    ComboBox_Characters->setItemText(index, toQt(r.text));
    ComboBox_Characters->blockSignals(false);
    Q_EMIT services_.documents.charactersChanged();
}

void TForm_CharacterEditor::deleteCharacter() {
    if (!current_) return;
    if (!services_.prompter.askYesNo(std::string(kDeleteCharacterQuestion))) return;
    // The document manager forgets the character before the delete is tried; when the delete
    // fails, charactersChanged is still emitted so other windows read the list again.
    TCharacter* doomed = current_;
    services_.documents.forgetCharacter(*doomed);
    try {
        DeleteCharacter(services_.session.skills, *doomed);
    } catch (const std::exception& e) {
        // The file could not go: the character stays, and so does its entry.
        services_.prompter.showMessage(e.what());
        Q_EMIT services_.documents.charactersChanged();
        return;
    }
    // Its steps go with it (a later character may get the same address).
    if (const auto it = undoStacks_.find(doomed); it != undoStacks_.end()) {
        // The stack's commands keep the deleted character's address, so the stack is deleted, not
        // kept for a later character.
        delete it->second;
        undoStacks_.erase(it);
    }
    // current_ is cleared before the entry goes, and the first remaining character (or none) is
    // chosen with signals blocked, then handled by one explicit change call.
    current_ = nullptr;
    ComboBox_Characters->blockSignals(true);
    ComboBox_Characters->removeItem(ComboBox_Characters->currentIndex());
    ComboBox_Characters->setCurrentIndex(ComboBox_Characters->count() > 0 ? 0 : -1);
    ComboBox_Characters->blockSignals(false);
    ComboBox_CharactersChange();
    Q_EMIT services_.documents.charactersChanged();
}

// ---------------------------------------------------------------- import

namespace {

// A busy cursor while a request blocks the user-interface thread.
struct BusyCursor {
    // The wait cursor is restored when the scope ends, on an exception too.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The request runs in a scope so the busy cursor ends before any message. A failed status shows
// its message if there is one. A valid choice stores the credentials and the chosen character's ID
// through AcceptImportCharacter, with the save flag from the dialog, and then imports the sheet.
void TForm_CharacterEditor::connectClick() {
    if (!current_) return;
    const std::string userId = fromQt(Edit_UserID->text());
    const std::string apiKey = fromQt(Edit_APIKey->text());
    if (!ConnectEnabled(userId, apiKey)) return;
    CharacterListResult list;
    {
        BusyCursor busy;
        list = RequestCharacterList(HttpSettingsOf(services_.session.options), ApiServiceEndpoint(), *current_, userId,
                                    apiKey);
    }
    if (list.status != ImportStatus::Ok) {
        if (!list.message.empty()) services_.prompter.showMessage(list.message);
        return;
    }
    if (list.characters.empty()) {
        // A dialog with nothing to choose could never be confirmed.
        services_.prompter.showMessage(std::string(kCharImportNoCharacters));
        return;
    }
    const CharImportDialogView view = CharImportDialogOf(list.characters, current_->apiComplete);
    std::optional<ImportChoice> choice;
    if (importDialog_) {
        // A set importDialog_ replaces the dialog.
        choice = importDialog_(view);
    } else {
        TForm_CharImport dialog(view, this);
        if (dialog.exec() == QDialog::Accepted) choice = ImportChoice{dialog.chosenRow(), dialog.saveChecked()};
    }
    // A cancelled dialog and an out-of-range row both end here with nothing stored.
    if (!choice || choice->row < 0 || choice->row >= static_cast<int>(list.characters.size())) return;
    AcceptImportCharacter(*current_, userId, apiKey, choice->save,
                          list.characters[static_cast<std::size_t>(choice->row)].id);
    runSheetImport();
}

void TForm_CharacterEditor::quickImport() {
    // Quick import needs a user ID stored earlier by connectClick.
    if (!current_ || current_->userId.empty()) return;
    runSheetImport();
}

// The levels are copied before the import, so the changes can be made into one undo step. Service
// errors are written to APIError.txt in the user folder. When no level changed, no step is pushed,
// so the page and the dependent setups are refreshed directly. In both cases a status note
// summarises the import from the old and new levels.
void TForm_CharacterEditor::runSheetImport() {
    Session& s = services_.session;
    const std::vector<std::int32_t> before = current_->skillLevels;
    SheetImportResult result;
    {
        BusyCursor busy;
        result = ImportCharacterSheet(HttpSettingsOf(s.options), ApiServiceEndpoint(), s.skills, *current_,
                                      s.paths.userFile("APIError.txt"));
    }
    if (result.status != ImportStatus::Ok) {
        if (!result.message.empty()) services_.prompter.showMessage(result.message);
        return;
    }
    updateStates();
    // The levels it changed are one step; the rest (service fields) is not undone.
    if (CharacterEdit edit = LevelsChangedEdit(*current_, before); !edit.empty()) {
        commitEdit(std::move(edit));
    } else {
        refreshPage();
        services_.documents.refreshForCharacter(current_);
    }
    services_.requests.showStatusNote(toQt(SheetImportDoneText(current_->name, before, current_->skillLevels)), kStatusNoteMs);
}

// ---------------------------------------------------------------- the import dialog

TForm_CharImport::TForm_CharImport(const CharImportDialogView& view, QWidget* parent) : QDialog(parent) {
    // One radio button per row, with the row index as its button ID, so chosen_ is a row index. OK
    // starts in the state CharImportOkEnabled gives for the initial chosen_ and is updated on each
    // click. The scroll area's minimum height fits up to eight rows: with a font 14 pixels high,
    // rows are 22 pixels, so 3 rows give 74 and 20 rows give 184.
    setObjectName(QStringLiteral("TForm_CharImport"));
    setWindowTitle(toQt(kCharImportCaption));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(toQt(kCharImportGroupCaption), this);
    box->setObjectName(QStringLiteral("RadioGroup_Characters"));
    auto* boxLayout = new QVBoxLayout(box);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(2, 2, 2, 2);
    group_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        auto* radio = new QRadioButton(toQt(view.rows[i]), list);
        group_->addButton(radio, static_cast<int>(i));
        listLayout->addWidget(radio);
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    // Up to eight rows show without scrolling.
    const int rowHeight = QFontMetrics(font()).height() + 8;
    scroll->setMinimumHeight(std::min<int>(static_cast<int>(view.rows.size()), 8) * rowHeight + 8);
    boxLayout->addWidget(scroll);
    layout->addWidget(box, 1);
    CheckBox_Save = new QCheckBox(toQt(kCharImportSaveCaption), this);
    CheckBox_Save->setObjectName(QStringLiteral("CheckBox_Save"));
    CheckBox_Save->setChecked(view.saveChecked);
    layout->addWidget(CheckBox_Save);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Button_OK = buttons->button(QDialogButtonBox::Ok);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setEnabled(CharImportOkEnabled(chosen_));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        chosen_ = id;
        Button_OK->setEnabled(CharImportOkEnabled(chosen_));
    });
    layout->addWidget(buttons);
}

// Read after exec returns; the dialog still exists, so the box's state is available.
bool TForm_CharImport::saveChecked() const { return CheckBox_Save->isChecked(); }

void TForm_CharImport::choose(int row) {
    // click() emits idClicked, so chosen_ and the OK button update as if the player had clicked. A
    // row with no button does nothing.
    if (QAbstractButton* b = group_->button(row)) b->click();
}

}  // namespace zentyr
