#include "util/einausgabethread.h"

#include <QMetaObject>

namespace corvane {

TEinAusgabeThread::TEinAusgabeThread()
    : FAnker(new QObject)
{
    FThread.setObjectName(QStringLiteral("corvane-io"));
    FAnker->moveToThread(&FThread);
    QObject::connect(&FThread, &QThread::finished, FAnker, &QObject::deleteLater);
    FThread.start();
}

TEinAusgabeThread::~TEinAusgabeThread()
{
    FThread.quit();
    FThread.wait();
}

void TEinAusgabeThread::Ausfuehren(const std::function<void()> &arbeit)
{
    if (IstEigenerThread()) {
        arbeit();
        return;
    }
    QMetaObject::invokeMethod(FAnker, arbeit, Qt::BlockingQueuedConnection);
}

void TEinAusgabeThread::Einreihen(std::function<void()> arbeit)
{
    QMetaObject::invokeMethod(FAnker, std::move(arbeit), Qt::QueuedConnection);
}

} // namespace corvane
