// The main window's item information windows and item prices.

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/online/PriceDatabase.h"
#include "gui/TForm_Info.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_NewRename.h"
#include "gui/DocumentManager.h"
#include "present/ItemInfo.h"

namespace zentyr {

namespace {

// The result holds pointers into the session, so it is valid only while the session lives. Its
// time is the price database's clock when there is one, and otherwise the local time in days.
InfoSources infoSources(Session& s) {
    InfoSources sources;
    sources.attributeNames = &s.attributeNames;
    sources.itemGroups = &s.itemGroups;
    sources.skills = &s.skills;
    sources.prices = s.prices.get();
    sources.canBeFittedOn = s.keywords.canBeFittedOn;
    sources.effectChance = s.keywords.effectChance;
    sources.now = s.prices ? s.prices->clock() : LocalTimeNowAsDays();
    return sources;
}

}  // namespace

// Returns null until the session is ready. Each call opens a new window, and the callbacks in the
// host let that window open further info windows and edit prices.
TForm_Info* TForm_Main::showInfo(const InfoRequest& request) {
    if (!session_.ready()) return nullptr;
    TForm_Info::Host host;
    host.openInfo = [this](const InfoRequest& other) { showInfo(other); };
    host.editPrice = [this](QWidget* parent, const InfoRequest& item) { return editItemPrice(parent, item); };
    // The content is rebuilt from the current session on each call, so it shows prices changed
    // since the window opened.
    host.build = [this](const InfoRequest& item) { return BuildInfoContent(item, infoSources(session_)); };
    host.skills = &session_.skills;

    auto* window = new TForm_Info(request, std::move(host));
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdiArea_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon icon = imageLists_.interfaceIcon(kInterfaceInformationIcon);
    if (!icon.isNull()) sub->setWindowIcon(icon);
    sub->adjustSize();
    sub->show();
    mdiArea_->setActiveSubWindow(sub);
    return window;
}

// True only when a price was actually changed. It returns false when there is no price database or
// no price line, for non-market items, when the dialog is cancelled, and when applying the price
// fails.
bool TForm_Main::editItemPrice(QWidget* parent, const InfoRequest& request) {
    TPriceDatabase* prices = session_.prices.get();
    if (!prices || !request.hasPriceLines()) return false;
    if (request.priceTypeId() == kNoTypeId) {
        prompter_.showMessage("This item is not sold on the market; it has no price.");
        return false;
    }
    // The dialog starts from the stored price and from whether that price was entered by hand.
    const InfoPriceDialogStart start = PriceDialogStart(prices->FindPrice(request.priceTypeId()));
    const NameDialogResult answer = TForm_NewRename_ShowPriceDialog(parent, start.manual, start.price);
    if (!answer.accepted) return false;
    if (!ApplyPriceDialog(*prices, request, answer.checked, answer.text)) return false;
    // Emitted only after a successful change, so other windows refresh their prices only then.
    Q_EMIT documents_->pricesChanged();
    return true;
}

}  // namespace zentyr
