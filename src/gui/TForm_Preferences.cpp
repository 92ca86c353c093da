/*
 * Builds the Preferences dialog from a PreferencesValues copy, laid out in two columns of group
 * boxes, with five slot-colour rows of label, swatch and Default button. values() rebuilds a
 * PreferencesValues from the widgets. The colours come from colours_, which setColour keeps in
 * step with the swatches' style sheets. updateEnabled greys the proxy fields and the colour rows
 * while their check boxes are off; it runs once at construction and on each toggle. A swatch click
 * asks chooseColour when it is set, and QColorDialog otherwise.
 */
#include "gui/TForm_Preferences.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/QtText.h"

namespace zentyr {

namespace {
// Unpacks a colour whose low byte is red, next byte green and third byte blue. For example,
// 0x123456 gives red 0x56, green 0x34 and blue 0x12.
QColor qColour(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

TForm_Preferences::TForm_Preferences(const PreferencesValues& v, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm_Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);

    // Creates a titled group box owned by the dialog and appends it to the given column.
    auto group = [this](const char* title, QVBoxLayout* into) {
        auto* g = new QGroupBox(QLatin1String(title), this);
        into->addWidget(g);
        return g;
    };
    // Creates a named check box with an initial state, so tests can find it by object name.
    auto check = [](const char* caption, const char* name, QWidget* parent, bool on) {
        auto* c = new QCheckBox(QLatin1String(caption), parent);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        return c;
    };

    QGroupBox* calc = group("Setup parameters calculation", left);
    auto* calcLayout = new QVBoxLayout(calc);
    CheckBox_DPSReloads = check("Include reload time in DPS", "CheckBox_DPSReloads", calc, v.dpsIncludeReloads);
    calcLayout->addWidget(CheckBox_DPSReloads);

    QGroupBox* trouble = group("Troubleshooting (restart required)", left);
    auto* troubleLayout = new QVBoxLayout(trouble);
    CheckBox_ForceHighColor = check("Force high-color icons", "CheckBox_ForceHighColor", trouble, v.forceHighColorIcons);
    troubleLayout->addWidget(CheckBox_ForceHighColor);

    QGroupBox* proxy = group("Proxy settings", left);
    auto* proxyLayout = new QGridLayout(proxy);
    CheckBox_Proxy = check("Enable proxy", "CheckBox_Proxy", proxy, v.proxyEnable);
    // The enable box spans both grid columns, above the server and port rows.
    proxyLayout->addWidget(CheckBox_Proxy, 0, 0, 1, 2);
    Label_Server = new QLabel(QStringLiteral("Server"), proxy);
    Edit_Server = new QLineEdit(toQt(v.proxyServer), proxy);
    Edit_Server->setObjectName(QStringLiteral("Edit_Server"));
    Label_Port = new QLabel(QStringLiteral("Port"), proxy);
    Edit_Port = new QLineEdit(toQt(v.proxyPort), proxy);
    Edit_Port->setObjectName(QStringLiteral("Edit_Port"));
    proxyLayout->addWidget(Label_Server, 1, 0);
    proxyLayout->addWidget(Edit_Server, 1, 1);
    proxyLayout->addWidget(Label_Port, 2, 0);
    proxyLayout->addWidget(Edit_Port, 2, 1);

    QGroupBox* prices = group("Price synchronization", left);
    auto* pricesLayout = new QGridLayout(prices);
    pricesLayout->addWidget(new QLabel(QStringLiteral("Price update rate"), prices), 0, 0);
    ComboBox_PriceRate = new QComboBox(prices);
    ComboBox_PriceRate->setObjectName(QStringLiteral("ComboBox_PriceRate"));
    // values() copies back both the entry list and the index, so the rate choice round-trips.
    for (const std::string& e : v.rateEntries) ComboBox_PriceRate->addItem(toQt(e));
    ComboBox_PriceRate->setCurrentIndex(v.rateIndex);
    pricesLayout->addWidget(ComboBox_PriceRate, 0, 1);
    CheckBox_Notification =
        check("Disable connection notification", "CheckBox_Notification", prices, v.disableNotification);
    pricesLayout->addWidget(CheckBox_Notification, 1, 0, 1, 2);
    // The stretch keeps the left column's groups packed at the top.
    left->addStretch(1);

    QGroupBox* ui = group("Interface", right);
    auto* uiLayout = new QGridLayout(ui);
    // This caption comes from a std::string constant, so the box is built directly rather than
    // through the check helper.
    CheckBox_SlotGroups = new QCheckBox(toQt(kShowSlotGroupsCaption), ui);
    CheckBox_SlotGroups->setObjectName(QStringLiteral("CheckBox_SlotGroups"));
    CheckBox_SlotGroups->setChecked(v.showSlotGroups);
    uiLayout->addWidget(CheckBox_SlotGroups, 0, 0, 1, 3);
    CheckBox_ModuleColors = check("Color modules by slot type", "CheckBox_ModuleColors", ui, v.enableModuleColors);
    uiLayout->addWidget(CheckBox_ModuleColors, 1, 0, 1, 3);
    const auto labels = SlotColourLabels();
    // The colour rows take grid rows 2 to 6, between the two check boxes above and the shortcuts
    // box in row 7.
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        colourLabels[k] = new QLabel(toQt(labels[k]), ui);
        colourPanels[k] = new QPushButton(ui);
        colourPanels[k]->setObjectName(QStringLiteral("Panel_Colour%1").arg(i));
        colourPanels[k]->setFixedSize(40, 18);
        colourPanels[k]->setFlat(true);
        // The flat, fixed-size button serves as a colour swatch; its colour comes from the style
        // sheet set in setColour.
        colourPanels[k]->setAutoFillBackground(true);
        defaultButtons[k] = new QPushButton(QStringLiteral("Default"), ui);
        defaultButtons[k]->setObjectName(QStringLiteral("Button_Default%1").arg(i));
        uiLayout->addWidget(colourLabels[k], 2 + i, 0);
        uiLayout->addWidget(colourPanels[k], 2 + i, 1);
        uiLayout->addWidget(defaultButtons[k], 2 + i, 2);
        // The initial colour fills both colours_ and the swatch.
        setColour(i, v.colours[k]);
        connect(defaultButtons[k], &QPushButton::clicked, this, [this, i] { setColour(i, DefaultSlotColour(i)); });
        connect(colourPanels[k], &QPushButton::clicked, this, [this, i] {
            // −1 means no choice was made. The test hook returns it on Cancel, and an invalid
            // QColor leaves it unchanged.
            std::int32_t chosen = -1;
            if (chooseColour) {
                chosen = chooseColour(colour(i));
            } else {
                const QColor c = QColorDialog::getColor(qColour(colour(i)), this);
                // The chosen channels are packed back with rgbColour.
                if (c.isValid()) chosen = rgbColour(c.red(), c.green(), c.blue());
            }
            // Only non-negative results change the colour.
            if (chosen >= 0) setColour(i, chosen);
        });
    }
    CheckBox_Shortcuts = check("Enable fitting shortcuts", "CheckBox_Shortcuts", ui, v.enableShortcuts);
    CheckBox_Shortcuts->setToolTip(toQt(kEnableShortcutsHint));
    uiLayout->addWidget(CheckBox_Shortcuts, 7, 0, 1, 3);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_OK->setDefault(true);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancel);
    layout->addLayout(buttons);
    connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBox_Proxy, &QCheckBox::toggled, this, &TForm_Preferences::updateEnabled);
    connect(CheckBox_ModuleColors, &QCheckBox::toggled, this, &TForm_Preferences::updateEnabled);
    // Run once so that the dependent controls start in the state their check boxes imply.
    updateEnabled();
}

// index must be 0 to 4. The style sheet shows the colour as a hex name; for example, 0x123456
// gives #563412.
void TForm_Preferences::setColour(int index, std::int32_t c) {
    const auto k = static_cast<std::size_t>(index);
    colours_[k] = c;
    colourPanels[k]->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(qColour(c).name()));
}

void TForm_Preferences::updateEnabled() {
    const bool proxy = CheckBox_Proxy->isChecked();
    // The server and port fields and their labels follow the proxy box.
    for (QWidget* w : {static_cast<QWidget*>(Edit_Server), static_cast<QWidget*>(Edit_Port),
                       static_cast<QWidget*>(Label_Server), static_cast<QWidget*>(Label_Port)})
        w->setEnabled(proxy);
    // All three controls of each colour row follow the module-colour box.
    const bool colours = CheckBox_ModuleColors->isChecked();
    for (std::size_t i = 0; i < 5; ++i) {
        colourLabels[i]->setEnabled(colours);
        colourPanels[i]->setEnabled(colours);
        defaultButtons[i]->setEnabled(colours);
    }
}

// The colours come from colours_, not from the swatches. The rate entries are copied back from the
// combo box in order.
PreferencesValues TForm_Preferences::values() const {
    PreferencesValues v;
    v.dpsIncludeReloads = CheckBox_DPSReloads->isChecked();
    v.forceHighColorIcons = CheckBox_ForceHighColor->isChecked();
    v.proxyEnable = CheckBox_Proxy->isChecked();
    v.proxyServer = fromQt(Edit_Server->text());
    v.proxyPort = fromQt(Edit_Port->text());
    v.showSlotGroups = CheckBox_SlotGroups->isChecked();
    v.enableModuleColors = CheckBox_ModuleColors->isChecked();
    v.colours = colours_;
    v.enableShortcuts = CheckBox_Shortcuts->isChecked();
    for (int i = 0; i < ComboBox_PriceRate->count(); ++i) v.rateEntries.push_back(fromQt(ComboBox_PriceRate->itemText(i)));
    v.rateIndex = ComboBox_PriceRate->currentIndex();
    v.disableNotification = CheckBox_Notification->isChecked();
    return v;
}

}  // namespace zentyr
