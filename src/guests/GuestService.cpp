/*
 * Ties the guest server to the player: Apply compares the settings with what runs and starts,
 * restarts or stops the server to match. Requests are queued to the GUI thread, where voting_ and
 * wishes_ are used without locks. Results go out through board_, whose change callback wakes the
 * server. The player asks NextWish for its next title, so a wish leaves the list when it is taken.
 * wishedTexts_ shadows wishes_ by library place and has to be changed along with it.
 */
#include "guests/GuestService.h"

#include "common/JukeboxState.h"
#include "guests/GuestAddress.h"
#include "guests/GuestToken.h"
#include "library/Playlist.h"
#include "library/PlaylistItem.h"
#include "player/Player.h"

#include <chrono>
#include <random>

namespace zarnu {

namespace {

// Run ids of different sessions rarely meet, so an old page's vote is
// refused rather than taken for a run of this session.
std::uint64_t FirstRun() {
    // Gives 1, 1001, 2001 and so on up to 999999001: a draw of 42 starts at 42001. The added 1
    // keeps the start off 0, which stands for no run.
    return 1 + (std::random_device{}() % 1000000) * 1000;
}

} // namespace

GuestService::GuestService(JukeboxPlayer& player, std::string configFile, QObject* parent)
    : QObject(parent), configFile_(std::move(configFile)), player_(player),
      state_(player.Jukebox()), voting_(player, board_, FirstRun()) {
    // GuestWishes starts switched on; off here makes the first Apply see a difference when the
    // settings want wishes, and publish it.
    wishes_.SetOn(false);
    player_.SetNextChoice([this] { return NextWish(); });
    board_.SetOnChange([this] {
        if (server_)
            server_->Wake();
    });
    refresh_.setInterval(kRefresh);
    connect(&refresh_, &QTimer::timeout, this, [this] { voting_.Refresh(); });
}

GuestService::~GuestService() {
    // The callback holds this, so the player must give it up before the object goes.
    player_.SetNextChoice({});
    Stop();
}

std::optional<std::int32_t> GuestService::NextWish() {
    if (!Running())
        return std::nullopt;
    // A wish whose place now holds another title (after a rebuild) is gone.
    while (const std::optional<std::int32_t> title = wishes_.TakeNext()) {
        // TakeNext has already removed the wish, so a mismatch just moves on to the next one: a
        // wish for place 7 made as "A" is dropped when place 7 now holds "B".
        const TPlaylistItem* item =
            state_.MainPlaylist ? state_.MainPlaylist->GetItem(*title) : nullptr;
        if (item && item->Title == wishedTexts_[*title]) {
            wishedTexts_.erase(*title);
            PublishWishes();
            return title;
        }
        wishedTexts_.erase(*title);
    }
    return std::nullopt;
}

void GuestService::RemoveWish(std::int32_t title) {
    wishes_.Remove(title);
    wishedTexts_.erase(title);
    PublishWishes();
}

void GuestService::PublishWishes() {
    board_.PublishWishes(wishes_);
    emit wishesChanged();
}

void GuestService::Stop() {
    refresh_.stop();
    server_.reset(); // waiting votes are answered; queued ones die with this object
    running_.clear();
}

void GuestService::Apply() {
    voting_.SetQuorum(state_.GuestQuorum);
    // Wishes need voting as well, so switching voting off also drops the waiting wishes and their
    // texts.
    if (wishes_.On() != (state_.GuestVoting && state_.GuestWishesOn)) {
        wishes_.SetOn(state_.GuestVoting && state_.GuestWishesOn);
        wishedTexts_.clear();
        PublishWishes();
    }
    if (!state_.GuestVoting) {
        // Read before Stop and clear() wipe both, so that stateChanged is sent only when there was
        // something to end.
        const bool changed = Running() || !error_.empty();
        Stop();
        error_.clear();
        if (changed)
            emit stateChanged();
        return;
    }
    if (!IsGuestToken(state_.GuestToken)) {
        state_.GuestToken = NewGuestToken();
        try {
            SaveGuestToken(state_, configFile_);
        } catch (const std::exception&) {
            // The code holds for this session; the settings dialog's next
            // save writes it or tells why not.
        }
    }
    // Host, port and token are the settings that need a restart; quorum and wishes were applied
    // above. After a failed start Running() is false, so the next Apply tries again.
    const std::string wanted =
        state_.GuestHost + "\n" + std::to_string(state_.GuestPort) + "\n" + state_.GuestToken;
    if (Running() && wanted == running_)
        return;
    Stop();
    error_.clear();
    // Checked before the cast to 16 bits, which would turn 65616 into port 80.
    if (state_.GuestPort < 1 || state_.GuestPort > 65535) {
        error_ = "Port " + std::to_string(state_.GuestPort) + " gibt es nicht";
        emit stateChanged();
        return;
    }
    GuestServer::Options options;
    options.endpoint = {ListenAddressFor(state_.GuestHost),
                        static_cast<std::uint16_t>(state_.GuestPort)};
    options.token = state_.GuestToken;
    options.host = state_.GuestHost;
    // The library is the GUI thread's: searches and wishes go there as votes do.
    options.search = [this](std::string query,
                            std::function<void(std::vector<GuestFound>)> answer) {
        QMetaObject::invokeMethod(
            this,
            [this, query = std::move(query), answer = std::move(answer)] {
                answer(state_.MainPlaylist ? FindTitles(*state_.MainPlaylist, query)
                                           : std::vector<GuestFound>{});
            },
            Qt::QueuedConnection);
    };
    options.wish = [this](GuestWishRequest request, std::function<void(std::string)> answer) {
        QMetaObject::invokeMethod(
            this,
            [this, request = std::move(request), answer = std::move(answer)] {
                // Looked up when the queued call runs, since the library may have changed in
                // between; a missing item becomes NoSuchTitle.
                const TPlaylistItem* item =
                    state_.MainPlaylist ? state_.MainPlaylist->GetItem(request.title) : nullptr;
                const GuestWishes::Verdict verdict =
                    item ? wishes_.Wish(request.guest, request.address, request.title, item->Title)
                         : GuestWishes::Verdict::NoSuchTitle;
                answer(std::string(GuestWishes::Reason(verdict)));
                if (verdict == GuestWishes::Verdict::Registered) {
                    wishedTexts_[request.title] = item->Title;
                    PublishWishes();
                }
            },
            Qt::QueuedConnection);
    };
    server_ = GuestServer::Start(
        options, board_,
        [this](GuestVoteRequest request, GuestServer::Answer answer) {
            // The server's thread: the vote is decided and applied on the GUI thread.
            QMetaObject::invokeMethod(
                this,
                [this, request = std::move(request), answer = std::move(answer)] {
                    const GuestVoteReply reply = voting_.Vote(request);
                    answer(reply);
                    if (reply.registered)
                        emit voteApplied();
                },
                Qt::QueuedConnection);
        },
        error_);
    if (server_) {
        running_ = wanted;
        // Fills the board at once instead of after the first 100 ms tick.
        voting_.Refresh();
        refresh_.start();
    }
    emit stateChanged();
}

std::string GuestService::Address() const {
    return Running() ? GuestAddress(state_.GuestHost, state_.GuestPort, state_.GuestToken)
                     : std::string();
}

} // namespace zarnu
