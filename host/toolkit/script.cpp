#include "host/toolkit/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "host/image/png_writer.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and "quoted strings" (\" and \\ inside quotes).
bool tokenize(std::string_view line, std::vector<Token> &tokens, std::string &problem) {
    std::size_t at = 0;
    while (at < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
            continue;
        }
        Token token;
        if (line[at] == '"') {
            token.quoted = true;
            ++at;
            bool closed = false;
            while (at < line.size()) {
                const char c = line[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && at < line.size()) {
                    token.text += line[at++];
                    continue;
                }
                token.text += c;
            }
            if (!closed) {
                problem = "unterminated quoted text";
                return false;
            }
        } else {
            while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
                token.text += line[at++];
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

std::optional<int> numberOf(const Token &token) {
    if (token.quoted) return std::nullopt;
    int value = 0;
    const char *first = token.text.data(), *last = first + token.text.size();
    if (first != last && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    if (value < -100000 || value > 100000) return std::nullopt;
    return value;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<Key> keyNamed(const std::string &name) {
    static const std::pair<const char *, Key> names[] = {
        {"enter", Key::enter},
        {"return", Key::enter},
        {"escape", Key::escape},
        {"esc", Key::escape},
        {"tab", Key::tab},
        {"backtab", Key::backTab},
        {"backspace", Key::backspace},
        {"delete", Key::deleteKey},
        {"left", Key::left},
        {"right", Key::right},
        {"up", Key::up},
        {"down", Key::down},
        {"home", Key::home},
        {"end", Key::end},
    };
    const std::string wanted = lowered(name);
    for (const auto &[text, key] : names)
        if (wanted == text) return key;
    return std::nullopt;
}

// TARGET at tokens[at..]: X Y, or LABEL [INDEX] [item N]. Advances at.
bool parseTarget(const std::vector<Token> &tokens, std::size_t &at, ScriptTarget &target,
                 std::string &problem) {
    if (at >= tokens.size()) {
        problem = "expects a target: X Y or \"LABEL\" [INDEX] [item N]";
        return false;
    }
    const std::optional<int> first = numberOf(tokens[at]);
    if (first) {
        const std::optional<int> second =
            at + 1 < tokens.size() ? numberOf(tokens[at + 1]) : std::nullopt;
        if (!second) {
            problem = "expects X and Y";
            return false;
        }
        target.atPoint = true;
        target.x = *first;
        target.y = *second;
        at += 2;
        return true;
    }
    target.atPoint = false;
    target.label = tokens[at++].text;
    if (at < tokens.size()) {
        if (const std::optional<int> index = numberOf(tokens[at])) {
            if (*index < 0) {
                problem = "a control's index counts from 0";
                return false;
            }
            target.index = *index;
            ++at;
        }
    }
    if (at < tokens.size() && !tokens[at].quoted && lowered(tokens[at].text) == "item") {
        const std::optional<int> item =
            at + 1 < tokens.size() ? numberOf(tokens[at + 1]) : std::nullopt;
        if (!item || *item < 0) {
            problem = "'item' expects a number from 0";
            return false;
        }
        target.item = *item;
        at += 2;
    }
    return true;
}

// The text after the step's name: one quoted string, or the rest as it stands.
bool restOfLine(std::string_view line, const std::vector<Token> &tokens, std::string &text,
                std::string &problem) {
    if (tokens.size() == 2 && tokens[1].quoted) {
        text = tokens[1].text;
        return true;
    }
    if (tokens.size() < 2) {
        problem = "expects text";
        return false;
    }
    const std::size_t start = line.find(tokens[0].text) + tokens[0].text.size();
    text = std::string(trimmed(line.substr(start)));
    return true;
}

bool parseStep(std::string_view line, ScriptStep &step, std::string &problem) {
    std::vector<Token> tokens;
    if (!tokenize(line, tokens, problem)) return false;
    const std::string name = lowered(tokens[0].text);
    std::size_t at = 1;
    auto finish = [&]() {
        if (at == tokens.size()) return true;
        problem = "unexpected '" + tokens[at].text + "' after the step";
        return false;
    };
    if (name == "click" || name == "doubleclick") {
        step.kind = name == "click" ? ScriptStep::Kind::click : ScriptStep::Kind::doubleClick;
        return parseTarget(tokens, at, step.target, problem) && finish();
    }
    if (name == "drag") {
        step.kind = ScriptStep::Kind::drag;
        if (!parseTarget(tokens, at, step.target, problem)) return false;
        const bool by =
            at < tokens.size() && !tokens[at].quoted && lowered(tokens[at].text) == "by";
        if (by) ++at;
        if (!by && !step.target.atPoint) {
            problem = "expects 'by DX DY' after the control";
            return false;
        }
        const std::optional<int> a = at < tokens.size() ? numberOf(tokens[at]) : std::nullopt;
        const std::optional<int> b =
            at + 1 < tokens.size() ? numberOf(tokens[at + 1]) : std::nullopt;
        if (!a || !b) {
            problem = by ? "expects DX DY after 'by'" : "expects X2 Y2 or 'by DX DY'";
            return false;
        }
        step.dx = by ? *a : *a - step.target.x;
        step.dy = by ? *b : *b - step.target.y;
        at += 2;
        return finish();
    }
    if (name == "type") {
        step.kind = ScriptStep::Kind::type;
        return restOfLine(line, tokens, step.text, problem);
    }
    if (name == "snapshot") {
        step.kind = ScriptStep::Kind::snapshot;
        return restOfLine(line, tokens, step.text, problem);
    }
    if (name == "key") {
        step.kind = ScriptStep::Kind::key;
        const std::optional<Key> key = tokens.size() == 2 ? keyNamed(tokens[1].text) : std::nullopt;
        if (!key) {
            problem = "expects one key: enter, escape, tab, backtab, backspace, delete, left, "
                      "right, up, down, home or end";
            return false;
        }
        step.key = *key;
        return true;
    }
    if (name == "ok" || name == "cancel") {
        step.kind = name == "ok" ? ScriptStep::Kind::ok : ScriptStep::Kind::cancel;
        return finish();
    }
    problem = "unknown step '" + tokens[0].text + "'";
    return false;
}

std::string where(const std::string &name, int line) {
    return name + ":" + std::to_string(line) + ": ";
}

class ScriptFrontEnd final : public FrontEnd {
  public:
    explicit ScriptFrontEnd(Script script) : script_(std::move(script)) {}

    void run(Panel &panel) override {
        panel.repaint();
        while (!panel.closing) {
            if (runFailed()) return panel.close(0);
            if (next_ == script_.steps.size()) {
                failRun(script_.name + ": the script ended while the panel \"" + panel.title +
                        "\" was open");
                return panel.close(0);
            }
            const ScriptStep &step = script_.steps[next_++];
            std::string problem;
            if (!perform(panel, step, problem)) {
                failRun(where(script_.name, step.line) + problem);
                return panel.close(0);
            }
            if (!panel.closing) panel.repaintIfNeeded();
        }
    }

  private:
    // Where a target is, on this panel.
    static bool locate(Panel &panel, const ScriptTarget &target, int &x, int &y, Control *&control,
                       std::string &problem) {
        control = nullptr;
        if (target.atPoint) {
            x = target.x;
            y = target.y;
            return true;
        }
        Control *found = panel.find(target.label, target.index);
        if (found == nullptr) {
            if (target.index == 0 && target.item < 0) {
                panel.repaint(); // lays out the bar
                if (const Panel::BarButton *button = panel.findBarButton(target.label)) {
                    x = button->box.x + button->box.width / 2;
                    y = button->box.y + button->box.height / 2;
                    return true;
                }
            }
            problem = "no control labelled \"" + target.label + "\"" +
                      (target.index > 0 ? " number " + std::to_string(target.index) : "") +
                      " on the panel \"" + panel.title + "\"";
            return false;
        }
        if (target.item >= found->itemCount() && target.item >= 0) {
            problem =
                "the control \"" + target.label + "\" has no item " + std::to_string(target.item);
            return false;
        }
        const Rect box =
            target.item >= 0 && !found->opensList() ? found->itemBox(target.item) : found->area();
        x = box.x + box.width / 2;
        y = box.y + box.height / 2;
        control = found;
        return true;
    }

    static void click(Panel &panel, int x, int y, int clicks) {
        panel.mouseDown(x, y, clicks);
        if (!panel.closing) panel.mouseUp(x, y);
    }

    bool perform(Panel &panel, const ScriptStep &step, std::string &problem) {
        using Kind = ScriptStep::Kind;
        int x = 0, y = 0;
        Control *control = nullptr;
        switch (step.kind) {
        case Kind::click:
        case Kind::doubleClick:
            if (!locate(panel, step.target, x, y, control, problem)) return false;
            click(panel, x, y, 1);
            if (step.kind == Kind::doubleClick && !panel.closing) click(panel, x, y, 2);
            if (control != nullptr && control->opensList() && step.target.item >= 0 &&
                !panel.closing) {
                const Rect row = control->itemBox(step.target.item);
                click(panel, row.x + row.width / 2, row.y + row.height / 2, 1);
            }
            return true;
        case Kind::drag: {
            if (!locate(panel, step.target, x, y, control, problem)) return false;
            panel.mouseDown(x, y, 1);
            constexpr int moves = 8;
            for (int i = 1; i <= moves && !panel.closing; ++i)
                panel.mouseMove(x + step.dx * i / moves, y + step.dy * i / moves);
            if (!panel.closing) panel.mouseUp(x + step.dx, y + step.dy);
            return true;
        }
        case Kind::type:
            panel.typeText(step.text);
            return true;
        case Kind::key:
            panel.key(step.key);
            return true;
        case Kind::snapshot:
            panel.repaint();
            if (Result<void> written = writePng(panel.surface().toImage(), step.text); !written) {
                problem = describe(written.error());
                return false;
            }
            return true;
        case Kind::ok:
            panel.close(1);
            return true;
        case Kind::cancel:
            panel.close(0);
            return true;
        }
        return true;
    }

    Script script_;
    std::size_t next_ = 0;
};

} // namespace

bool parseScript(std::string_view text, const std::string &name, Script &script,
                 std::string &error) {
    Script parsed;
    parsed.name = name;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view body = trimmed(line);
        if (body.empty() || body.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        ScriptStep step;
        step.line = number;
        std::string problem;
        if (!parseStep(body, step, problem)) {
            error = where(name, number) + problem;
            return false;
        }
        parsed.steps.push_back(std::move(step));
        if (end == text.size()) break;
    }
    script = std::move(parsed);
    return true;
}

std::unique_ptr<FrontEnd> makeScriptFrontEnd(Script script) {
    return std::make_unique<ScriptFrontEnd>(std::move(script));
}

} // namespace tintaro::host::toolkit
