#include "core/document/DocumentJson.h"

#include <vector>

#include "panel/ControlPanel.h"
#include "panel/PanelParameters.h"

namespace ks {
namespace {

using json = nlohmann::json;

// What a value is to the reader, which decides what inside it is kept.
enum class Role {
    Top,      // the document: its known keys
    Panel,    // the panel: the parameters' keys of either version
    Row,      // a panel value: a row's steps, each read as a number
    Session,  // the session's two values
    Board,    // the board's four values
    Leaf,     // read as a number, a text or a flag: anything inside it is dropped
    Dropped,  // not read at all
};

bool isPanelKey(std::string_view key) {
    for (const PanelParameter* p : kPanelParameters)
        if (key == p->key || key == p->control) return true;
    return false;
}

Role roleOfKey(Role object, std::string_view key) {
    switch (object) {
        case Role::Top:
            if (key == "panel") return Role::Panel;
            if (key == "session") return Role::Session;
            if (key == "board") return Role::Board;
            if (key == "format" || key == "version" || key == "drawMode" || key == "penColour") return Role::Leaf;
            return Role::Dropped;
        case Role::Panel: return isPanelKey(key) ? Role::Row : Role::Dropped;
        case Role::Session: return key == "document" || key == "modified" ? Role::Leaf : Role::Dropped;
        case Role::Board:
            return key == "devicePixelRatio" || key == "width" || key == "height" || key == "png" ? Role::Leaf
                                                                                                 : Role::Dropped;
        default: return Role::Dropped;
    }
}

// One open object or list on the way down from the top.
struct Level {
    Role role;
    bool isList;
    std::size_t items = 0;        // a list's elements so far
    Role nextValue = Role::Dropped;  // an object's: the role of the value after the last key
};

// nlohmann-json's parser callback: says for each value whether it is kept. The depth the parser
// gives is the number of open objects and lists; a dropped one sends no end, so the levels
// are cut back to the depth at every call.
class Keeper {
public:
    bool operator()(int depth, json::parse_event_t event, json& parsed) {
        const std::size_t open = std::size_t(depth);
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start: {
                if (depth >= kMaxJsonDepth) throw TooDeep{};
                levels_.resize(open, Level{Role::Dropped, false});
                const Role role = levels_.empty() ? Role::Top : roleOfNext();
                levels_.push_back(Level{role, event == json::parse_event_t::array_start});
                return role != Role::Dropped;
            }
            case json::parse_event_t::key: {
                levels_.resize(open, Level{Role::Dropped, false});
                Level& object = levels_.back();
                object.nextValue = roleOfKey(object.role, parsed.get_ref<const std::string&>());
                return object.nextValue != Role::Dropped;
            }
            case json::parse_event_t::value:
                if (open == 0) return true;  // a lone value at the top: kept to be refused
                levels_.resize(open, Level{Role::Dropped, false});
                return roleOfNext() != Role::Dropped;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels_.resize(open, Level{Role::Dropped, false});
                return true;
        }
        return true;
    }

    struct TooDeep {};

private:
    // The role of the value that comes next inside the innermost open level.
    Role roleOfNext() {
        Level& parent = levels_.back();
        if (!parent.isList) return parent.nextValue;
        // Only a row's first steps are read, one more than a row has to tell a longer one.
        const std::size_t index = parent.items++;
        return parent.role == Role::Row && index <= std::size_t(kSteps) ? Role::Leaf : Role::Dropped;
    }

    std::vector<Level> levels_;
};

// The part of nlohmann-json's message that says what is wrong: "invalid literal" from
// "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while
// parsing value - invalid literal; last read: 'h'". What it last read is left out: it is
// the file's own bytes, and may be no text at all.
std::string whatIsWrong(const std::string& message) {
    std::size_t from = message.find(" - ");
    from = from == std::string::npos ? message.rfind(": ") : from + 1;
    std::string what = message.substr(from == std::string::npos ? 0 : from + 2);
    if (const std::size_t end = what.find(';'); end != std::string::npos) what.resize(end);
    return what;
}

std::size_t trimmedSize(std::string_view bytes) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0, end = bytes.size();
    while (begin < end && space(bytes[begin])) ++begin;
    while (end > begin && space(bytes[end - 1])) --end;
    return end - begin;
}

}  // namespace

DocumentJson parseDocumentJson(std::string_view bytes) {
    DocumentJson result;
    try {
        Keeper keeper;
        result.top = json::parse(bytes.begin(), bytes.end(), std::ref(keeper));
    } catch (const json::parse_error& e) {
        // e.byte counts from 1, and a text that ended early fails one past its last byte.
        const std::size_t trimmed = trimmedSize(bytes);
        result.outcome = trimmed > 0 && e.byte > trimmed ? DocumentJson::Outcome::Truncated : DocumentJson::Outcome::NotJson;
        result.error = whatIsWrong(e.what()) + " at byte " + std::to_string(e.byte);
        return result;
    } catch (const json::exception& e) {
        result.error = e.id == 406 ? "a number too large" : whatIsWrong(e.what());
        return result;
    } catch (const Keeper::TooDeep&) {
        result.error = "values nested more than " + std::to_string(kMaxJsonDepth) + " deep";
        return result;
    }
    if (!result.top.is_object() && !result.top.is_array()) {
        result.error = "a lone value where a group of values or a list begins, at byte 1";
        result.top = nullptr;
        return result;
    }
    result.outcome = DocumentJson::Outcome::Parsed;
    return result;
}

}  // namespace ks
