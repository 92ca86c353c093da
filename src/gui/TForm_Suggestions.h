#pragma once

// The suggestions window of one slot of a setup window: every module the
// slot accepts, ranked by a figure, each calculated on a copy of the setup's
// context on a worker thread. A change of the setup cancels the ranking and
// starts it again; a double click or Enter fits the row's module into the
// slot as one undoable edit.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "gui/WindowServices.h"
#include "gui/ToolWindow.h"
#include "present/Suggestions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentyr {

class SetupDocument;
class TForm_Setups;
class TCalcContext;

inline constexpr int kInterfaceSuggestionsIcon = 7;  // "Other/Information.ico"

class TForm_Suggestions : public QWidget {
    Q_OBJECT
public:
    TForm_Suggestions(const WindowServices& services, TForm_Setups& window, int slot);
    ~TForm_Suggestions() override;

    SetupDocument* document() const { return document_; }
    int slot() const { return slot_; }
    // The ranking as last finished (empty while the first one runs).
    const TSuggestionRanking& ranking() const { return ranking_; }
    bool rankingRunning() const { return worker_.joinable() && !finished_; }
    // How many rankings were started (each change of the setup starts one).
    int rankingsStarted() const { return generation_; }
    QTreeWidget* list() const { return List_; }
    QComboBox* keyBox() const { return ComboBox_Key; }
    QLineEdit* filterEdit() const { return Edit_Filter; }
    QCheckBox* onlyFitsBox() const { return CheckBox_OnlyFits; }
    // Ranks by another figure (a ranking key); false for a key that does not rank.
    bool chooseKey(std::string_view key);
    // Follows another slot of the same window.
    void setSlot(int slot);
    // Fits the module of a shown row (its index in the list) into the slot.
    bool fitRow(int row);

    // The document manager's signal: the window goes with its setup window.
    void documentAboutToClose(SetupDocument* document);
    // Sized from the font, for the window it opens in.
    QSize sizeHint() const override { return preferred_; }

Q_SIGNALS:
    // A ranking finished and the list shows it.
    void rankingShown();

private:
    void restart();
    void stopWorker();
    void finished(int generation, const TSuggestionRanking& ranking);
    void fillList();
    void updateCaption();
    void pollProgress();
    const TFigureKey& chosenKey() const;

    WindowServices services_;
    QSize preferred_;
    QPointer<SetupDocument> document_;
    QPointer<TForm_Setups> window_;
    int slot_ = -1;

    QLabel* Label_Slot = nullptr;
    QComboBox* ComboBox_Key = nullptr;
    QLineEdit* Edit_Filter = nullptr;
    QCheckBox* CheckBox_OnlyFits = nullptr;
    QLabel* Label_Progress = nullptr;
    QTreeWidget* List_ = nullptr;
    QTimer progressTimer_;

    // The ranking on the worker thread; the copy it runs on is made on this
    // thread before it starts.
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::size_t> done_{0}, total_{0};
    int generation_ = 0;
    bool finished_ = true;
    qint64 startedAt_ = 0;
    TSuggestionRanking ranking_;
    std::vector<const TSuggestionRow*> shown_;
};

}  // namespace zentyr
