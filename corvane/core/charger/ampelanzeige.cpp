/*
 * Updates a traffic-light display with a charger's light state. It stores the value, decides
 * whether the change is worth a notification email, and maps the value to a colour for the
 * charger's kind and software version. It also keeps the record's green flag in step.
 */
#include "charger/ampelanzeige.h"

#include "charger/benachrichtigung.h"
#include "charger/usbdevice.h"

namespace corvane {

std::optional<TAmpelfarbe> TAmpelanzeige::SetzeAmpelzustand(int Value, TUSBDevice *geraet,
                                                            TLadegeraetBenachrichtigung *post)
{
    const int vorher = fAmpelzustand;
    fAmpelzustand = Value;
    // Without a device, the value is still stored, and the colour is taken for an unknown kind
    // with version 0.
    if (!geraet)
        return AmpelFarbe(TUnknown, 0, Value);
    // An email goes out only for an overview display, after the device has once sent data, for a
    // real change, and when a notifier is given.
    if (FUebersicht && AmpelimaktivenZustandgesetzt && Value != vorher && post)
        post->SendAmpelzustandsEmail(*geraet, Value);
    // Arming comes after the check above, so the call that first sees data sends no email.
    if (geraet->DatenEinmalEmpfangen())
        AmpelimaktivenZustandgesetzt = true;
    // A value of -1 shows silver and leaves the device's green flag as it was.
    if (Value == -1)
        return TAmpelfarbe::Silber;
    const TUSBKind art = geraet->Art();
    const int version = geraet->SoftwareversionInt();
    geraet->SetzeAmpelgreen(AmpelIstGruen(art, version, Value));
    return AmpelFarbe(art, version, Value);
}

} // namespace corvane
