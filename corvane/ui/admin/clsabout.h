#pragma once

#include "admin/gtform.h"

#include <QDialog>
#include <QPixmap>
#include <QUrl>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The about box: banner, version with article number, the maker's notice,
// web and mail links, and the settings file in use (selectable, so it can be
// copied). Main thread.
class TAboutBox : public TGTForm<QDialog> {
    Q_OBJECT
public:
    // Hands an address to the desktop (browser, mail program).
    using TOeffner = std::function<bool(const QUrl &adresse)>;

    explicit TAboutBox(const QString &Settingsdatei, QWidget *eltern = nullptr);

    // Shows the box modally for the settings file `Settingsdatei`.
    static void ShowAbout(const QString &Settingsdatei, QWidget *eltern = nullptr);

    // Default: QDesktopServices::openUrl.
    void SetzeOeffner(TOeffner oeffner) { FOeffner = std::move(oeffner); }

    static QUrl Webadresse();
    static QUrl Mailadresse();

    QLabel *Image1;
    QLabel *Softwareversion;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *LabelSettings;
    QLineEdit *Edit1;
    QPushButton *ButtonOk;

protected:
    void UebersetzeTexte() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *objekt, QEvent *e) override;

private:
    TOeffner FOeffner;
    QPixmap FBanner;
};

} // namespace corvane
