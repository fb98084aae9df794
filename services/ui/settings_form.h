#pragma once

#include <QDialog>

#include <map>

#include "services/options_table.h"

class Options;
class Prompt;
class SettingsStore;
class QComboBox;
class QImage;
class QLineEdit;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The settings dialog: a tree of pages over every option. Its controls edit the options in place, so "Отмена"
// only closes; "OK" and "Применить" store them, "По умолчанию" reloads them (see SettingsStore::ResetSettings).
// Creating it loads the stored options.
class SettingsForm : public QDialog {
    Q_OBJECT
public:
    SettingsForm(Options& options, SettingsStore& store, Prompt& prompt, QWidget* parent = nullptr);

    // Shows the page whose caption equals the node's text. A group node without a page of its own opens the one
    // page under it; a group of several pages changes nothing.
    void selectNode(const QTreeWidgetItem& node);

    // The "SFX" page's lists: the plug-in files of the two folders, the first of each selected.
    void showPluginFiles(const QString& leftFolder, const QStringList& left, const QString& rightFolder,
                         const QStringList& right);

Q_SIGNALS:
    // A plug-in of the lists was chosen (double click or Enter): its path.
    void pluginChosen(const QString& path);
    // The spectrum's background picture was chosen, or removed (a null picture).
    void spectrumBackgroundChosen(const QImage& picture);
    // "OK" or "Применить" stored the options.
    void saved();

private:
    QWidget* connectionPage();
    QWidget* soundPage();
    QWidget* fileListPage();
    QWidget* genresPage();
    QWidget* playListPage();
    QWidget* viewPage();
    QWidget* spectrumPage();
    QWidget* sfxPage();
    QWidget* notificationsPage();
    QWidget* integrationPage();
    QWidget* relayPage();
    QWidget* buttonPanel();
    void addPage(QWidget* page);
    void fillTree();
    void save();
    void showAddressChoice();
    void showSpectrumValue(Opt id);
    void chooseBackground();

    Options& m_options;
    SettingsStore& m_store;
    Prompt& m_prompt;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;
    QListWidget* m_svpPlugins = nullptr;
    QListWidget* m_dllPlugins = nullptr;
    QLabel* m_background = nullptr;
    QComboBox* m_addressList = nullptr;
    QLineEdit* m_customAddress = nullptr;
    std::map<Opt, QLabel*> m_spectrumValues;  // the value shown beside each spectrum slider
    QString m_svpFolder;
    QString m_dllFolder;
};
