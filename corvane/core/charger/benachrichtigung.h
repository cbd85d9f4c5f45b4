#pragma once

namespace corvane {

class TUSBDevice;

// What a charger record asks of the application: its mails and the
// battery-group ready lists. Each call reads what it needs from the record.
// Called on the record's worker thread (mails) or on the thread that shows the
// traffic light (ready lists); implementations serialise themselves.
class TLadegeraetBenachrichtigung {
public:
    virtual ~TLadegeraetBenachrichtigung() = default;

    virtual void SendeVerbindungsEmail(TUSBDevice &geraet) = 0;
    virtual void SendeZustandsEmail(TUSBDevice &geraet) = 0;
    virtual void SendeElektrolytEmail(TUSBDevice &geraet) = 0;
    // The tile (or the headless runner) shows the new traffic-light value `Ampelzustand`.
    virtual void SendAmpelzustandsEmail(TUSBDevice &geraet, int Ampelzustand) = 0;

    virtual void AddCharger2RanqueueList(TUSBDevice &geraet) = 0;
    virtual void RemoveChargerFromRanqueueList(TUSBDevice &geraet) = 0;
};

} // namespace corvane
