#pragma once

// The item information window: the item's name, up to three page buttons, and
// either the description memo or the list of parameter and requirement lines.
// It is filled once; afterwards it only changes its page and its open
// sections, and after a price set from it, its price lines.

#include <QWidget>
#include <array>
#include <functional>

#include "present/ItemInfo.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QToolButton;

namespace zentyr {

class TForm_Info : public QWidget {
    Q_OBJECT
public:
    // What the window asks of the program.
    struct Host {
        // Opens another information window (a listed skill or implant).
        std::function<void(const InfoRequest&)> openInfo;
        // Asks for the item's price; true when a price was set.
        std::function<bool(QWidget* parent, const InfoRequest&)> editPrice;
        // Builds the window's content again (after a price change).
        std::function<InfoContent(const InfoRequest&)> build;
        const TSkillDatabase* skills = nullptr;
    };

    TForm_Info(InfoRequest request, Host host, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    const InfoRequest& request() const { return request_; }
    const InfoContent& content() const { return content_; }
    const InfoViewState& state() const { return state_; }

    // Shows a page (0 description, 1 parameters, 2 requirements).
    void showPage(int page);
    // The double click on a list row.
    void ListBoxDblClick(int row);

    QLabel* Label1 = nullptr;
    std::array<QToolButton*, 3> SpeedButtons{};
    QListWidget* ListBox = nullptr;
    QPlainTextEdit* Memo = nullptr;

private:
    void fill();
    void SpeedButtonClick(int index);

    InfoRequest request_;
    Host host_;
    InfoContent content_;
    InfoViewState state_;
    std::vector<InfoLine> lines_;
    std::array<InfoButton, 3> buttons_{};
    QButtonGroup* buttonGroup_ = nullptr;
};

}  // namespace zentyr
