#include "desktop/MprisAdaptors.h"

#include "desktop/MprisService.h"
#include "player/Player.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zarnu {

namespace {

constexpr qlonglong kMicrosPerMs = 1000;

std::int32_t ToMs(qlonglong micros) {
    return static_cast<std::int32_t>(
        std::clamp<qlonglong>(micros / kMicrosPerMs, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

bool MprisRootAdaptor::CanRaise() const {
    return service_->CanRaise();
}

void MprisRootAdaptor::Raise() {
    service_->Raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return service_->Status();
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return service_->Metadata();
}

qlonglong MprisPlayerAdaptor::Position() const {
    return qlonglong{service_->Player().Position()} * kMicrosPerMs;
}

double MprisPlayerAdaptor::Volume() const {
    return MprisVolume(service_->Jukebox());
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    // Clients may ask for less than 0 or more than 1; NaN leaves it as it is.
    if (std::isnan(volume))
        return;
    service_->Player().SetVolume(
        static_cast<std::int32_t>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

bool MprisPlayerAdaptor::CanSteer() const {
    return service_->CanSteer();
}

void MprisPlayerAdaptor::Next() {
    // The skip button: a vote of 0 ends the run and draws the next title.
    service_->Player().Vote(0);
}

void MprisPlayerAdaptor::PlayPause() {
    if (CanSteer())
        service_->Player().TogglePause();
}

void MprisPlayerAdaptor::Pause() {
    if (CanSteer() && !service_->Jukebox().Paused)
        service_->Player().TogglePause();
}

void MprisPlayerAdaptor::Stop() {
    // The jukebox never stops for good; the nearest thing is a pause.
    Pause();
}

void MprisPlayerAdaptor::Play() {
    if (CanSteer() && service_->Jukebox().Paused)
        service_->Player().TogglePause();
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    if (!CanSteer())
        return;
    // Before the start means the start; past the end ends the title at the
    // next tick, as a seek beyond the end of the bar does.
    const qlonglong target = qlonglong{service_->Player().Position()} * kMicrosPerMs + offset;
    service_->Player().SeekTo(ToMs(
        std::clamp<qlonglong>(target, 0, qlonglong{service_->Jukebox().CurLength} * kMicrosPerMs)));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    // A request meant for a title that has since ended, or outside the
    // title, is ignored.
    if (!CanSteer() || trackId.path() != service_->TrackId() || position < 0 ||
        position > qlonglong{service_->Jukebox().CurLength} * kMicrosPerMs)
        return;
    service_->Player().SeekTo(ToMs(position));
}

} // namespace zarnu
