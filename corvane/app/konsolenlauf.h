#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace corvane {

class TSystemUhr;
class TTcpBrueckenFabrik;
class TUSBDevice;
struct TLadegeraetKontext;

// A run without windows: one charger record per adapter of the simulated bus,
// polled through Linkagent, with their decoded state printed every second.
class TKonsolenlauf final : public QObject {
public:
    explicit TKonsolenlauf(QObject *parent = nullptr);
    ~TKonsolenlauf() override;

    // False when the simulated bus cannot be read.
    bool Starte();

private:
    void DruckeZustand();

    std::unique_ptr<TSystemUhr> FUhr;
    std::unique_ptr<TTcpBrueckenFabrik> FBruecken;
    std::unique_ptr<TLadegeraetKontext> FKontext;
    std::vector<std::unique_ptr<TUSBDevice>> FGeraete;
    QTimer FTakt;
};

} // namespace corvane
