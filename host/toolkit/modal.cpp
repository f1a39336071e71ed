#include "host/toolkit/modal.h"

namespace tintaro::host::toolkit {

namespace {

class HeadlessFrontEnd final : public FrontEnd {
  public:
    void run(Panel &panel, Modal &) override {
        panel.repaint();
        panel.close(0);
    }
};

} // namespace

std::unique_ptr<FrontEnd> headlessFrontEnd() { return std::make_unique<HeadlessFrontEnd>(); }

Image snapshotOf(Panel &panel) {
    panel.repaint();
    return panel.surface().toImage();
}

Modal::Modal(Look look, Client *client, std::unique_ptr<FrontEnd> frontEnd)
    : look(std::move(look)), client(client),
      frontEnd(frontEnd != nullptr ? std::move(frontEnd) : headlessFrontEnd()) {
    if (this->look.windowScale != 1 && this->look.windowScale != 2) this->look.windowScale = 0;
}

Modal::~Modal() {
    for (Panel *panel : live)
        delete panel;
}

void Modal::bury(Panel &panel) {
    live.erase(&panel);
    panel.empty();
    buried.emplace_back(&panel);
}

int32_t Modal::runModal(Panel &panel) {
    if (panel.isOpen) return 0;
    if (open.empty()) running = {};
    ++running.panelsOpened;
    panel.isOpen = true;
    panel.closing = false;
    panel.result = 0;
    panel.dirty = true;
    panel.touched = false;
    open.push_back(&panel);
    if (client != nullptr) client->opened(panel);
    if (runFailed()) panel.close(0);
    if (!panel.closing && client != nullptr) client->ready(panel, *this);
    if (!panel.closing) {
        // What the front end gives is the user's input, even inside an
        // event being given (a dialog the client's input opened).
        const bool was = giving;
        giving = false;
        frontEnd->run(panel, *this);
        giving = was;
    }
    if (!panel.closing) panel.close(0);
    if (open.size() == 1 && !look.snapshotOnClose.empty() && !running.restarted) {
        if (Result<void> saved = writePng(snapshotOf(panel), look.snapshotOnClose); !saved)
            failRun(saved.error());
        else
            pictures.push_back(look.snapshotOnClose);
    }
    open.pop_back();
    panel.isOpen = false;
    const int32_t result = panel.result;
    if (doomed.erase(&panel) != 0) bury(panel);
    if (open.empty()) {
        running.result = result;
        last = running;
    }
    return result;
}

void Modal::failRun(const Error &reason) {
    if (!running.error) running.error = reason;
}

bool Modal::outermost(const Panel &panel) const {
    return open.size() == 1 && open.front() == &panel;
}

void Modal::noteInput(const Panel &panel, const InputEvent &event) {
    if (client != nullptr && !giving && unobserved == 0 && panel.isOpen && !running.restarted)
        client->heard(event, static_cast<int>(open.size()));
}

void Modal::requestHistory(bool redo) {
    if (client != nullptr) client->history(*this, redo, static_cast<int>(open.size()));
}

void Modal::give(Panel &panel, const InputEvent &event) {
    using Kind = InputEvent::Kind;
    const bool was = giving;
    giving = true;
    switch (event.kind) {
    case Kind::mouseDown:
        panel.mouseDown(event.x, event.y, event.clicks, event.mods);
        break;
    case Kind::mouseMove:
        panel.mouseMove(event.x, event.y, event.mods);
        break;
    case Kind::mouseUp:
        panel.mouseUp(event.x, event.y);
        break;
    case Kind::key:
        panel.key(event.key, event.mods);
        break;
    case Kind::text:
        panel.typeText(event.text);
        break;
    case Kind::wheel:
        panel.wheel(event.x, event.y, event.clicks, event.mods);
        break;
    case Kind::answer:
        panel.answer(event.outcome);
        break;
    }
    giving = was;
}

void Modal::restart() {
    if (open.empty()) return;
    running.restarted = true;
    for (Panel *panel : open)
        panel->close(0);
}

std::string Modal::windowTitle(const Panel &panel) const {
    return outermost(panel) && !look.windowTitle.empty() ? look.windowTitle : panel.title;
}

const Client::Pane Modal::pane() const {
    if (client == nullptr) return {};
    const Client::Pane asked = client->pane();
    if (asked.width <= 0 || asked.height <= 0) return {};
    return asked;
}

bool Modal::pollPane(Image &picture) { return client != nullptr && client->poll(picture); }

} // namespace tintaro::host::toolkit
