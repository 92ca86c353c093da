/*
 * Shows information about one request: a bold title, up to three exclusive page buttons, and
 * either a read-only description text on page 0 or a list of lines on other pages. The content
 * comes from the host's build callback, and the page and open sections live in state_; showPage
 * rebuilds whichever view the page needs from those two. A double click on a list line is
 * classified by InfoDoubleClickOn and may edit a price and rebuild the content, fold a section, or
 * open information about a skill or implant through the host.
 */
#include "gui/TForm_Info.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/QtText.h"

namespace zentyr {

TForm_Info::TForm_Info(InfoRequest request, Host host, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), host_(std::move(host)) {
    setObjectName(QStringLiteral("TForm_Info"));
    setWindowTitle(QStringLiteral("Information"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Label1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(4);
    buttonGroup_ = new QButtonGroup(this);
    buttonGroup_->setExclusive(true);
    // Every button must fit its longest caption.
    const QFontMetrics metrics(font());
    // "Requirements" sets the width, plus 24 pixels.
    const int buttonWidth = metrics.horizontalAdvance(QStringLiteral("Requirements")) + 24;
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SpeedButton_%1").arg(i + 1));
        b->setCheckable(true);
        b->setMinimumWidth(buttonWidth);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttonGroup_->addButton(b, i);
        buttonRow->addWidget(b);
        SpeedButtons[static_cast<std::size_t>(i)] = b;
    }
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    // idClicked gives the group id, which equals the button's index in SpeedButtons and buttons_.
    connect(buttonGroup_, &QButtonGroup::idClicked, this, [this](int id) { SpeedButtonClick(id); });

    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    layout->addWidget(ListBox, 1);
    connect(ListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ListBoxDblClick(ListBox->row(item)); });

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    // Hidden until showPage selects the description page.
    Memo->hide();
    layout->addWidget(Memo, 1);

    setMinimumHeight(200);
    // Room for three buttons, the two 4-pixel spacings and the 6-pixel margins on both sides.
    setMinimumWidth(3 * buttonWidth + 2 * 4 + 12);
    resize(sizeHint());

    // Without a build callback the window shows empty content.
    content_ = host_.build ? host_.build(request_) : InfoContent{};
    state_ = InitialInfoState(content_);
    fill();
}

QSize TForm_Info::sizeHint() const {
    const QFontMetrics metrics(font());
    // About 48 average characters by 24 lines, never below the minimum size.
    return {std::max(minimumWidth(), metrics.averageCharWidth() * 48), std::max(minimumHeight(), metrics.height() * 24)};
}

void TForm_Info::fill() {
    Label1->setText(toQt(content_.title));
    buttons_ = InfoButtons(content_);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        SpeedButtons[i]->setText(toQt(buttons_[i].caption));
        // Captions and visibility come from InfoButtons each time the content is filled.
        SpeedButtons[i]->setVisible(buttons_[i].visible);
    }
    showPage(state_.page);
}

void TForm_Info::showPage(int page) {
    state_.page = page;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].visible && buttons_[i].page == page) SpeedButtons[i]->setChecked(true);
    if (page == 0) {
        lines_.clear();
        ListBox->clear();
        ListBox->hide();
        // A missing description is shown as an empty string.
        Memo->setPlainText(toQtLines(InfoDescriptionText(content_.description.value_or(std::string()))));
        Memo->show();
        return;
    }
    Memo->hide();
    ListBox->show();
    const int top = ListBox->currentRow();  // a toggled header stays selected
    lines_ = InfoPageLines(content_, state_);
    ListBox->clear();
    for (const InfoLine& line : lines_) ListBox->addItem(toQt(line.text));
    // Restored only when the rebuilt list still has that row.
    if (top >= 0 && top < ListBox->count()) ListBox->setCurrentRow(top);
}

void TForm_Info::SpeedButtonClick(int index) {
    // Ignores ids outside the buttons that InfoButtons returned.
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
    showPage(buttons_[static_cast<std::size_t>(index)].page);
}

void TForm_Info::ListBoxDblClick(int row) {
    // Rows index lines_, which matches the list because showPage rebuilds both together.
    if (row < 0 || row >= static_cast<int>(lines_.size())) return;
    const InfoDoubleClick click = InfoDoubleClickOn(lines_[static_cast<std::size_t>(row)], host_.skills);
    switch (click.action) {
        case InfoDoubleClick::None: break;
        case InfoDoubleClick::SetPrice:
            // The content is rebuilt only when the price dialog reports a change and a build
            // callback exists; the same page is then shown again.
            if (host_.editPrice && host_.editPrice(this, request_) && host_.build) {
                content_ = host_.build(request_);
                showPage(state_.page);
            }
            break;
        case InfoDoubleClick::ToggleSection: {
            // Flips the section's open flag in state_; showPage then recomputes the lines and
            // keeps the current row.
            bool& open = state_.open[static_cast<std::size_t>(click.section)];
            open = !open;
            showPage(state_.page);
            break;
        }
        case InfoDoubleClick::OpenSkill:
            // Opens a separate information request for the skill through the host, if the host
            // offers one.
            if (host_.openInfo) host_.openInfo(InfoRequest::Skill(*click.skill));
            break;
        case InfoDoubleClick::OpenImplant:
            if (host_.openInfo) host_.openInfo(InfoRequest::Implant(*click.implant));
            break;
    }
}

}  // namespace zentyr
