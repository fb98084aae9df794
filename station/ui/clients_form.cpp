/*
 * The non-modal listeners window. It shows the connected listeners, the stream address and a limit
 * field, and has buttons that disconnect one or all listeners or report the count to the site.
 * Each monitor update and each showing of the window runs refresh(). refresh() refills the list
 * only while the window is visible, and puts the current count and the peak from the shared
 * station variables in the status bar's two panels. A double-click copies the part of an entry
 * before its first colon.
 */
#include "station/ui/clients_form.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "services/prompt.h"
#include "services/ui/named_widgets.h"
#include "services/ui/option_binder.h"
#include "services/ui/panel_status_bar.h"
#include "station/listener_monitor.h"
#include "station/station_vars.h"

using namespace Qt::StringLiterals;

ClientsForm::ClientsForm(ListenerMonitor& monitor, StationVars& vars, Prompt& prompt, Options& options, QWidget* parent)
    : QDialog(parent), m_monitor(monitor), m_vars(vars), m_prompt(prompt) {
    setObjectName(u"ClientsF"_s);
    setWindowTitle(u"Слушатели радио"_s);
    resize(360, 320);

    m_list = named(u"lbClients"_s, new QListWidget);
    // A double-click copies the listener's address; see copyAddress().
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ClientsForm::copyAddress);

    auto* kick = named(u"sButton1"_s, new QPushButton(u"Отключить"_s));
    connect(kick, &QPushButton::clicked, this, [this] {
        // The entry's whole text is handed to the monitor as the client to kick. With no current
        // row the click does nothing.
        if (m_list->currentItem())
            m_monitor.kick(m_list->currentItem()->text());
    });
    auto* kickAll = named(u"sButton2"_s, new QPushButton(u"Отключить всех"_s));
    connect(kickAll, &QPushButton::clicked, &m_monitor, &ListenerMonitor::kickAll);
    auto* close = named(u"sButton3"_s, new QPushButton(u"Закрыть"_s));
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* report = named(u"sButton4"_s, new QPushButton(u"Отправить кол-во слушателей на сайт"_s));
    connect(report, &QPushButton::clicked, &m_monitor, &ListenerMonitor::reportNow);

    auto* limit = named(u"eMaxUsers"_s, new QSpinBox);
    // The extra count is set here but, as designed, not shown; the window owns it all the same.
    auto* extra = named(u"eVirtualCount"_s, new QSpinBox(this));
    extra->setRange(0, 1000000);
    // The spin box gets the monitor's count before valueChanged is connected, so this first value
    // is not written back.
    extra->setValue(m_monitor.virtualCount());
    extra->hide();
    connect(extra, &QSpinBox::valueChanged, this, [this](int v) { m_monitor.setVirtualCount(v); });

    m_streamAddress = named(u"eStreamURL"_s, new QLineEdit);
    m_streamAddress->setReadOnly(true);
    m_streamAddress->setPlaceholderText(u"радио не запущено"_s);

    auto* form = new QFormLayout;
    form->addRow(u"Адрес для слушателей:"_s, m_streamAddress);
    form->addRow(u"Лимит:"_s, limit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(kick);
    buttons->addWidget(kickAll);
    buttons->addStretch();
    buttons->addWidget(close);

    m_status = new PanelStatusBar(u"sbStatus"_s, {120, 50});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(form);
    layout->addWidget(report);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    bindOptionControls(this, options);
    connect(&m_monitor, &ListenerMonitor::updated, this, &ClientsForm::refresh);
    // This first refresh fills the address and the counts. The list itself stays empty until the
    // window shows.
    refresh();
}

void ClientsForm::showEvent(QShowEvent* event) {
    // Fills the list on each showing, because refresh() leaves it empty while the window is
    // hidden.
    refresh();
    QDialog::showEvent(event);
}

void ClientsForm::refresh() {
    // There may be thousands: a hidden window's list is filled when it shows.
    m_list->clear();
    if (isVisible())
        m_list->addItems(m_monitor.listeners());
    m_streamAddress->setText(m_monitor.streamAddress());
    // The count comes from the monitor's full list, so it stays right while the list widget is
    // empty.
    m_status->setPanelText(0, u"Слушателей: "_s + QString::number(m_monitor.listeners().size()));
    m_status->setPanelText(1, u"Максимум: "_s + QString::number(m_vars.PeakListeners));
}

void ClientsForm::copyAddress() {
    if (!m_list->currentItem())
        return;
    const QString entry = m_list->currentItem()->text();
    const qsizetype colon = entry.indexOf(u':');
    // Example: an entry "host:port" copies "host". An entry without a colon puts empty text on the
    // clipboard.
    QGuiApplication::clipboard()->setText(colon >= 0 ? entry.left(colon) : QString());
    m_prompt.message(u"Marvolin"_s, u"IP адрес слушателя скопирован в буфер обмена"_s, Prompt::Icon::Information);
}
