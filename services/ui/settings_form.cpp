/*
 * Builds the settings dialog: a tree of section captions on the left, a stack of pages with a bold
 * header on the right, and a row of buttons. Every control is named with its option's key; once
 * all pages exist, bindOptionControls ties them to Options. The form adds only what binding cannot
 * do: enabling the address fields by the chosen radio button, formatting the spectrum slider
 * values, picking a background image and listing plug-in files. Tree nodes and pages are matched
 * only by caption, so a node's text must equal its page's window title.
 */
#include "services/ui/settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "services/options.h"
#include "services/prompt.h"
#include "services/settings_store.h"
#include "services/ui/air_settings_page.h"
#include "services/ui/auto_fill_settings_page.h"
#include "services/ui/font_fit.h"
#include "services/ui/loudness_settings_page.h"
#include "services/ui/named_widgets.h"
#include "services/ui/option_binder.h"
#include "services/ui/web_settings_page.h"

using namespace Qt::StringLiterals;

namespace {

// The caption is stored as the window title because selectNode finds a page by comparing it with
// the clicked node's text.
QWidget* page(const QString& name, const QString& caption) {
    auto* w = named(name, new QWidget);
    w->setWindowTitle(caption);
    return w;
}

// Long captions are broken into lines at blanks, since buttons do not wrap their text.
QString wrapped(const QString& text, int width) {
    // Words are added greedily, and a line break goes in before any word that would pass the
    // width. E.g. width 10 on "aaa bbb cccc dd": "aaa bbb" has 7 characters, "cccc" would make 12
    // so the break comes first, then "cccc dd" has 7. A single word longer than the width stays
    // whole on its own line.
    QString out;
    int lineLength = 0;
    for (const QString& word : text.split(u' ')) {
        // The lineLength > 0 test keeps the first word of each line from starting another line or
        // getting a leading blank.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += u'\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += u' ';
            ++lineLength;
        }
        out += word;
        lineLength += static_cast<int>(word.size());
    }
    return out;
}

}  // namespace

SettingsForm::SettingsForm(Options& options, SettingsStore& store, Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_options(options), m_store(store), m_prompt(prompt) {
    setObjectName(u"SettingsF"_s);
    setWindowTitle(u"Настройки"_s);
    resize(576, 352);

    m_tree = named(u"sTreeView1"_s, new QTreeWidget(this));
    m_tree->setHeaderHidden(true);
    // The leading blank matches the one selectNode adds, so the first page's header looks the same
    // before any click.
    m_header = named(u"pHeader"_s, new QLabel(u" Соединение"_s, this));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_pages = named(u"sPageControl1"_s, new QStackedWidget(this));
    // The order fixes the stack indexes, so index 0, chosen below, is the connection page. The air
    // page is the only one built with the options and the prompt.
    for (QWidget* p : {connectionPage(), soundPage(), loudnessSettingsPage(), fileListPage(), genresPage(),
                       playListPage(), viewPage(), spectrumPage(), sfxPage(), notificationsPage(), integrationPage(),
                       relayPage(), airSettingsPage(m_options, m_prompt), autoFillSettingsPage(), webSettingsPage()})
        addPage(p);
    fillTree();

    auto* right = new QVBoxLayout;
    right->addWidget(m_header);
    right->addWidget(m_pages, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttonPanel());

    // Runs after every page and the button row are in the dialog, since it finds only controls
    // that are already descendants of `this`.
    bindOptionControls(this, m_options);
    // Keeps the address fields' enabled state and the spectrum labels current however the options
    // change, including changes made through the bound controls.
    connect(&m_options, &Options::changed, this, [this](Opt id) {
        if (id == Opt::rbSelectIP || id == Opt::rbIPCustom)
            showAddressChoice();
        if (id == Opt::tbSPCTCount || id == Opt::tbSPCTWidth || id == Opt::tbSPCTSpeed)
            showSpectrumValue(id);
    });
    // The same updates run once for the current values, because the connection above reacts only
    // to later changes.
    showAddressChoice();
    showSpectrumValue(Opt::tbSPCTCount);
    showSpectrumValue(Opt::tbSPCTWidth);
    // The fall speed shows its raw position until the first change.
    m_spectrumValues.at(Opt::tbSPCTSpeed)->setText(QString::number(m_options.integer(Opt::tbSPCTSpeed)));

    // Opens on the connection page, matching the header text set above.
    m_pages->setCurrentIndex(0);
    m_store.LoadSettings();
}

void SettingsForm::addPage(QWidget* p) {
    // Pages go only into the stack. The tree is built separately by fillTree and is tied to the
    // pages only by matching captions.
    m_pages->addWidget(p);
}

void SettingsForm::fillTree() {
    struct Node {
        const char* text;
        bool child;
        QStyle::StandardPixmap picture;  // the desktop theme's
    };
    using P = QStyle::StandardPixmap;
    // A child entry hangs under the nearest top-level entry above it; e.g. "Громкость" goes under
    // "Звук". The list therefore has to start with a top-level entry.
    const Node nodes[] = {{"Соединение", false, P::SP_DriveNetIcon},
                          {"Звук", false, P::SP_MediaVolume},
                          {"Громкость", true, P::SP_MediaVolume},
                          {"База данных", false, P::SP_DriveHDIcon},
                          {"Список файлов", true, P::SP_FileDialogDetailedView},
                          {"Список жанров", true, P::SP_FileDialogDetailedView},
                          {"Трансляция", false, P::SP_MediaPlay},
                          {"Настройка списка", true, P::SP_FileDialogDetailedView},
                          {"Вид", false, P::SP_DesktopIcon},
                          {"Спектрум", true, P::SP_ComputerIcon},
                          {"SFX", true, P::SP_FileDialogContentsView},
                          {"Уведомления", false, P::SP_MessageBoxInformation},
                          {"Интеграция", false, P::SP_DriveNetIcon},
                          {"Ретрансляция", false, P::SP_ArrowForward},
                          {"Эфир", false, P::SP_MediaSeekForward},
                          {"Автозаполнение", false, P::SP_BrowserReload},
                          {"Веб-страница", false, P::SP_ComputerIcon}};
    QTreeWidgetItem* parent = nullptr;
    for (const Node& node : nodes) {
        const QStringList text{QString::fromUtf8(node.text)};
        // Top-level items go straight into the tree; children go into the current parent.
        QTreeWidgetItem* item = node.child ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(m_tree, text);
        item->setIcon(0, style()->standardIcon(node.picture));
        if (!node.child)
            parent = item;
    }
    m_tree->expandAll();
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Laid out 134 wide; a larger font widens it so that every node shows whole, with room for a scroll bar.
    fitToFont(m_tree, [this] {
        const QAbstractItemView* view = m_tree;
        // The width is the widest node plus the frame on both sides plus the scroll bar's extent,
        // never under 134. E.g. nodes 120, frame 1 and scroll bar 16 give 138, while nodes 100
        // give 118 and so 134.
        const int items = view->sizeHintForColumn(0) + 2 * m_tree->frameWidth() +
                          m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree);
        m_tree->setFixedWidth(std::max(134, items));
    });
    // Clicking the node that is already current changes no current item, so itemClicked is needed
    // as well. A click on another node reaches selectNode twice, which only repeats the same
    // switch.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { selectNode(*item); });
    // The arrow keys move through the pages as clicks do.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the tree is left with no current item.
        if (item)
            selectNode(*item);
    });
}

// Finds the page whose title equals the node's text. A node without a page of its own but with
// exactly one child shows that child's page, so "Трансляция" opens "Настройка списка". "База
// данных" has two children and no page, so clicking it leaves the current page and header as they
// were.
void SettingsForm::selectNode(const QTreeWidgetItem& node) {
    const auto pageTitled = [this](const QString& caption) -> QWidget* {
        for (int i = 0; i < m_pages->count(); ++i)
            if (m_pages->widget(i)->windowTitle() == caption)
                return m_pages->widget(i);
        return nullptr;
    };
    QWidget* p = pageTitled(node.text(0));
    if (!p && node.childCount() == 1)
        p = pageTitled(node.child(0)->text(0));
    if (!p)
        return;
    m_pages->setCurrentWidget(p);
    // The header is the page's title with a leading blank.
    m_header->setText(u' ' + p->windowTitle());
}

QWidget* SettingsForm::connectionPage() {
    QWidget* p = page(u"tabConnection"_s, u"Соединение"_s);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(new QLabel(u"IP адрес:"_s));
    layout->addWidget(named(u"rbSelectIP"_s, new QRadioButton(u"Из списка:"_s)));
    // The list and the custom field are kept in members so that showAddressChoice can enable each
    // one by its radio button's flag.
    m_addressList = named(u"cbMyIPAdress"_s, new QComboBox);
    layout->addWidget(m_addressList);
    layout->addWidget(named(u"rbIPCustom"_s, new QRadioButton(u"Вручную:"_s)));
    m_customAddress = named(u"eMyCustomIP"_s, new QLineEdit);
    layout->addWidget(m_customAddress);
    auto* port = new QHBoxLayout;
    port->addWidget(new QLabel(u"Порт: "_s));
    port->addWidget(named(u"ePort"_s, new QSpinBox));
    port->addStretch();
    layout->addLayout(port);
    layout->addStretch();
    return p;
}

QWidget* SettingsForm::soundPage() {
    QWidget* p = page(u"tabSound"_s, u"Звук"_s);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(new QLabel(u"Качество звука:"_s));
    layout->addWidget(named(u"cbBitrate"_s, new QComboBox));
    auto* device = named(u"cbPreviewDevice"_s, new QComboBox);
    auto* deviceLabel = new QLabel(u"Устройство предпрослушивания:"_s);
    // The buddy ties the caption to the device box, so assistive tools can relate the two.
    deviceLabel->setBuddy(device);
    layout->addWidget(deviceLabel);
    layout->addWidget(device);
    layout->addStretch();
    return p;
}

QWidget* SettingsForm::fileListPage() {
    QWidget* p = page(u"tabFileListDB"_s, u"Список файлов"_s);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(new QLabel(u"Действие по двойному клику:"_s));
    layout->addWidget(named(u"cbFileListDBActionDblClick"_s, new QComboBox));
    layout->addWidget(named(u"chRemoveID3Text"_s, new QCheckBox(u"Удалять текст в тегах:"_s)));
    // The editor is a plain-text edit, so the binder stores each of its lines as one entry of this
    // option.
    layout->addWidget(named(u"mRemoveID3Text"_s, new QPlainTextEdit));
    return p;
}

QWidget* SettingsForm::genresPage() {
    QWidget* p = page(u"tabGenres"_s, u"Список жанров"_s);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(named(u"mGenreList"_s, new QPlainTextEdit));
    return p;
}

QWidget* SettingsForm::playListPage() {
    QWidget* p = page(u"tabPlayListSettings"_s, u"Настройка списка"_s);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(new QLabel(u"Действие по двойному клику:"_s));
    layout->addWidget(named(u"cbPlayListActionDblClick"_s, new QComboBox));
    layout->addWidget(named(u"chLoadLastPlaylist"_s, new QCheckBox(u"Загружать последний плейлист"_s)));
    auto* group = named(u"sGroupBox2"_s, new QGroupBox(u"Метод воспроизведения"_s));
    auto* modes = new QVBoxLayout(group);
    // Each mode's long caption is broken into lines of at most 60 characters.
    modes->addWidget(named(u"rbPlayModeDefault"_s,
                           new QRadioButton(wrapped(u"Проигранные песни не удаляются из списка, текущий трек меняет "
                                                    u"индекс как в плейлистах типичных мультимедиа проигрывателей"_s,
                                                    60))));
    modes->addWidget(named(u"rbPlayModeRemovePrev"_s,
                           new QRadioButton(wrapped(u"Первый пункт в плейлисте является текущим треком, проигранные "
                                                    u"песни удаляются из списка и записываются в файл "
                                                    u"\"TranslationList.txt\""_s,
                                                    60))));
    layout->addWidget(group);
    layout->addStretch();
    return p;
}

QWidget* SettingsForm::viewPage() {
    QWidget* p = page(u"tabView"_s, u"Вид"_s);
    auto* layout = new QVBoxLayout(p);
    auto* panels = named(u"gbPanels"_s, new QGroupBox(u"Панели"_s));
    auto* panelsLayout = new QVBoxLayout(panels);
    panelsLayout->addWidget(
        named(u"chVPanelAddFiles"_s, new QCheckBox(u"Панель с кнопками добавления файлов в эфир радио"_s)));
    layout->addWidget(panels);
    layout->addWidget(named(u"chUseSkin"_s, new QCheckBox(u"Использовать скин"_s)));
    layout->addStretch();
    return p;
}

QWidget* SettingsForm::spectrumPage() {
    QWidget* p = page(u"tabSpectrum"_s, u"Спектрум"_s);
    auto* form = new QFormLayout;
    form->addRow(named(u"chPeakShow"_s, new QCheckBox(u"Отображать пики"_s)));
    form->addRow(u"Стиль:"_s, named(u"cbSPCTDrawType"_s, new QComboBox));
    const struct {
        Opt option;
        const char* label;
        const char* caption;
    } sliders[] = {{Opt::tbSPCTCount, "lSPCTCount", "Количество полос:"},
                   {Opt::tbSPCTWidth, "lSPCTWidth", "Ширина полос:"},
                   {Opt::tbSPCTSpeed, "lSPCTSpeed", "Скорость падения:"}};
    for (const auto& s : sliders) {
        auto* row = new QHBoxLayout;
        // The slider is named with the option table's key for s.option, which is how the binder
        // finds it. The value label gets its own name from the table here.
        row->addWidget(named(QString::fromLatin1(optionRow(s.option).key), new QSlider(Qt::Horizontal)), 1);
        auto* value = named(QString::fromLatin1(s.label), new QLabel);
        value->setMinimumWidth(32);
        // Each label is stored under its option for showSpectrumValue. The constructor relies on
        // all three being here before its first calls to it.
        m_spectrumValues[s.option] = value;
        row->addWidget(value);
        form->addRow(QString::fromUtf8(s.caption), row);
    }
    form->addRow(u"Цвет 1:"_s, named(u"colSPCTPen1"_s, new QComboBox));
    form->addRow(u"Цвет 2:"_s, named(u"colSPCTPen2"_s, new QComboBox));
    form->addRow(u"Цвет пиков:"_s, named(u"colSPCTPen3"_s, new QComboBox));

    auto* image = new QHBoxLayout;
    image->addWidget(named(u"chSPCTImg"_s, new QCheckBox(u"Фоновое изображение:"_s)));
    m_background = named(u"iSPCTBgr"_s, new QLabel);
    // A fixed 64 by 32 preview with scaled contents shows any chosen image stretched to that size.
    m_background->setFixedSize(64, 32);
    m_background->setFrameShape(QFrame::Box);
    m_background->setScaledContents(true);
    image->addWidget(m_background);
    auto* choose = named(u"sButton5"_s, new QPushButton(u"Выбрать..."_s));
    connect(choose, &QPushButton::clicked, this, &SettingsForm::chooseBackground);
    auto* remove = named(u"sButton6"_s, new QPushButton(u"Убрать"_s));
    // Removing clears the preview and emits a null QImage through spectrumBackgroundChosen.
    connect(remove, &QPushButton::clicked, this, [this] {
        m_background->clear();
        Q_EMIT spectrumBackgroundChosen(QImage());
    });
    image->addWidget(choose);
    image->addWidget(remove);
    form->addRow(image);

    auto* group3d = new QGroupBox(u"Спектр 3D"_s);
    auto* group3dLayout = new QVBoxLayout(group3d);
    // Bound by its name as a list widget, so its items are added once at binding and its option
    // holds the chosen row.
    auto* list3d = named(u"lbSPCT3dDrawType"_s, new QListWidget);
    list3d->setMaximumHeight(80);
    group3dLayout->addWidget(list3d);

    auto* layout = new QHBoxLayout(p);
    layout->addLayout(form, 1);
    layout->addWidget(group3d);
    return p;
}

QWidget* SettingsForm::sfxPage() {
    QWidget* p = page(u"tabSFX"_s, u"SFX"_s);
    auto* layout = new QHBoxLayout(p);
    m_svpPlugins = named(u"lbSFXsvp"_s, new QListWidget);
    m_dllPlugins = named(u"lbSFXdll"_s, new QListWidget);
    for (QListWidget* list : {m_svpPlugins, m_dllPlugins}) {
        layout->addWidget(list);
        // The lambda captures the list that fired, so an item is joined to that list's folder;
        // e.g. folder "/p" and item "x.dll" give "/p/x.dll". Both folders stay empty until
        // showPluginFiles runs.
        connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) {
            Q_EMIT pluginChosen((list == m_svpPlugins ? m_svpFolder : m_dllFolder) + u'/' + item->text());
        });
    }
    return p;
}

void SettingsForm::showPluginFiles(const QString& leftFolder, const QStringList& left, const QString& rightFolder,
                                   const QStringList& right) {
    // Each folder is remembered for pluginChosen before its list is refilled.
    m_svpFolder = leftFolder;
    m_dllFolder = rightFolder;
    m_svpPlugins->clear();
    m_svpPlugins->addItems(left);
    m_dllPlugins->clear();
    m_dllPlugins->addItems(right);
    // The first item of a non-empty list becomes current; an empty list gets row -1, which means
    // no current row.
    m_svpPlugins->setCurrentRow(left.isEmpty() ? -1 : 0);
    m_dllPlugins->setCurrentRow(right.isEmpty() ? -1 : 0);
}

void SettingsForm::chooseBackground() {
    const auto file = m_prompt.chooseOpenFile(u"Фоновое изображение"_s, u"Изображения (*.png *.jpg *.jpeg *.bmp)"_s);
    // An empty result from the prompt leaves the preview and the background unchanged.
    if (!file)
        return;
    const QImage picture(*file);
    // A file that QImage cannot read brings a warning and emits nothing, so the previous
    // background stays.
    if (picture.isNull()) {
        m_prompt.message(u"Marvolin"_s, u"Не удалось открыть изображение \""_s + *file + u"\"."_s,
                         Prompt::Icon::Warning);
        return;
    }
    // The preview is set before the signal, so it already shows the image that listeners receive.
    m_background->setPixmap(QPixmap::fromImage(picture));
    Q_EMIT spectrumBackgroundChosen(picture);
}

QWidget* SettingsForm::notificationsPage() {
    QWidget* p = page(u"tabNotifications"_s, u"Уведомления"_s);
    auto* layout = new QVBoxLayout(p);
    auto* alerts = named(u"gbNotifications"_s, new QGroupBox(u"Оповещения"_s));
    auto* alertsLayout = new QVBoxLayout(alerts);
    alertsLayout->addWidget(named(u"chNotifyStopStation"_s, new QCheckBox(u"При остановке радио"_s)));
    alertsLayout->addWidget(
        named(u"chNotifyDeleteFileFromDB"_s, new QCheckBox(u"При удалении файла из базы данных"_s)));
    auto* other = named(u"sGroupBox3"_s, new QGroupBox(u"Прочее"_s));
    auto* otherLayout = new QVBoxLayout(other);
    otherLayout->addWidget(named(u"chCheckUpdates"_s, new QCheckBox(u"Проверять наличие новой версии"_s)));
    otherLayout->addWidget(named(u"chShowBaloons"_s, new QCheckBox(u"Уведомления возле системного трея"_s)));
    layout->addWidget(alerts);
    layout->addWidget(other);
    layout->addStretch();
    return p;
}

QWidget* SettingsForm::integrationPage() {
    QWidget* p = page(u"tabIntegration"_s, u"Интеграция"_s);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(named(u"chUseIntegration"_s, new QCheckBox(u"Использовать интеграцию с сайтом"_s)));
    auto* host = new QHBoxLayout;
    host->addWidget(new QLabel(u"Хост:"_s));
    host->addWidget(named(u"eIntegrationHost"_s, new QLineEdit), 1);
    layout->addLayout(host);
    layout->addWidget(named(u"chShowID3InfoOnSite"_s, new QCheckBox(u"Отображать название трека на сайте"_s)));
    layout->addWidget(
        named(u"chShowListenCountOnSite"_s, new QCheckBox(u"Отображать количество слушателей на сайте"_s)));
    layout->addStretch();
    return p;
}

QWidget* SettingsForm::relayPage() {
    QWidget* p = page(u"tabRelay"_s, u"Ретрансляция"_s);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(named(u"chRelay"_s, new QCheckBox(u"Передавать поток на сервер Icecast"_s)));
    auto* form = new QFormLayout;
    auto* password = named(u"eRelayPassword"_s, new QLineEdit);
    // Only the echo is hidden here. Whether the text is stored as typed or as a hash depends on
    // the kind the binder finds for this key.
    password->setEchoMode(QLineEdit::Password);
    // The port's range comes from the binder, from its option's row.
    auto* port = named(u"eRelayPort"_s, new QSpinBox);
    const struct {
        const char* caption;
        QWidget* field;
    } rows[] = {
        {"Сервер:", named(u"eRelayHost"_s, new QLineEdit)},
        {"Порт:", port},
        {"Точка монтирования:", named(u"eRelayMount"_s, new QLineEdit)},
        {"Пользователь:", named(u"eRelayUser"_s, new QLineEdit)},
        {"Пароль:", password},
        {"Название потока:", named(u"eRelayName"_s, new QLineEdit)},
        {"Жанр:", named(u"eRelayGenre"_s, new QLineEdit)},
        {"Описание:", named(u"eRelayDescription"_s, new QLineEdit)},
    };
    // Each label is made in the loop so that it gets its field as buddy and gives it an accessible
    // name without the final colon; e.g. "Порт:" becomes "Порт".
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.caption));
        label->setBuddy(row.field);
        row.field->setAccessibleName(label->text().chopped(1));
        form->addRow(label, row.field);
    }
    layout->addLayout(form);
    layout->addStretch();
    return p;
}

QWidget* SettingsForm::buttonPanel() {
    auto* panel = named(u"sPanel1"_s, new QWidget(this));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* defaults = named(u"sButton4"_s, new QPushButton(u"По умолчанию"_s));
    auto* ok = named(u"sButton2"_s, new QPushButton(u"OK"_s));
    auto* cancel = named(u"sButton1"_s, new QPushButton(u"Отмена"_s));
    auto* apply = named(u"sButton3"_s, new QPushButton(u"Применить"_s));
    layout->addWidget(defaults);
    layout->addStretch();
    layout->addWidget(ok);
    layout->addWidget(cancel);
    layout->addWidget(apply);
    // As the default button, OK is the one that Return presses in the dialog.
    ok->setDefault(true);
    // Defaults only call the store's ResetSettings; this handler does not save.
    connect(defaults, &QPushButton::clicked, this, [this] { m_store.ResetSettings(); });
    // Saving comes before accepting, so a failed save still shows its warning and the dialog still
    // closes.
    connect(ok, &QPushButton::clicked, this, [this] {
        save();
        accept();
    });
    // Cancel only rejects; it calls neither the store nor save.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Apply saves and leaves the dialog open.
    connect(apply, &QPushButton::clicked, this, [this] { save(); });
    return panel;
}

void SettingsForm::save() {
    // saved is emitted whether SaveSettings succeeds or not. On failure the warning is shown
    // first.
    if (!m_store.SaveSettings())
        m_prompt.message(u"Marvolin"_s, u"Не удалось сохранить настройки."_s, Prompt::Icon::Warning);
    Q_EMIT saved();
}

void SettingsForm::showAddressChoice() {
    // Each field follows its own radio flag, so the two enabled states are set independently.
    m_addressList->setEnabled(m_options.flag(Opt::rbSelectIP));
    m_customAddress->setEnabled(m_options.flag(Opt::rbIPCustom));
}

void SettingsForm::showSpectrumValue(Opt id) {
    const int value = m_options.integer(id);
    // The fall speed shows a tenth of the stored value with two decimals in the system locale;
    // e.g. 25 becomes 2.50, or 2,50 with a decimal comma. Count and width show the integer as
    // stored.
    const QString text =
        id == Opt::tbSPCTSpeed ? QLocale::system().toString(value / 10.0, 'f', 2) : QString::number(value);
    m_spectrumValues.at(id)->setText(text);
}
