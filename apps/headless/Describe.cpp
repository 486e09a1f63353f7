/*
 * Describes interface nodes and the state of a run as JSON. Nodes can be had in two forms that
 * carry the same fields: describe() builds a JSON value, while write() appends the finished text
 * directly, so a field added to one belongs in the other too. Both go down through the children
 * and carry the path along instead of working it out anew. The run's state has one writer,
 * write_state, whose text describe_state parses back.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "engine/NodePath.h"
#include "engine/Ui.h"
#include "Driver.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/PlayerData.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/events/ThreatHandler.h"
#include "game/inbox/MessagePanel.h"
#include "game/inbox/Sender.h"

namespace headless {

using platform::Json;

namespace {

Json describe(const engine::Node& node, std::string path);

}  // namespace

// The path is worked out from the tree once, for the starting node. Below it, describe() extends
// it name by name.
Json describe_node(const engine::Node& node) { return describe(node, engine::node_path(node)); }

namespace {

void put_int(std::string& out, int64_t v) {
    // The longest 64-bit number has 20 characters with its sign, so to_chars always has room here
    // and ec needs no test. It writes no closing zero, hence the append up to end.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// "key": in one append.
template <size_t N>
void put_key(std::string& out, const char (&key)[N]) {
    // N counts the literal's closing zero. For "name" N is 5: four letters are copied, and with
    // two quotes and a colon N + 2 = 7 characters go out. Nothing is escaped, so keys must be
    // plain words.
    char quoted[N + 2];
    quoted[0] = '"';
    std::memcpy(quoted + 1, key, N - 1);
    quoted[N] = '"';
    quoted[N + 1] = ':';
    out.append(quoted, N + 2);
}

// Appends one node and everything below it. path holds this node's own path on entry and must hold
// the same again on return, because the caller goes on using the buffer. The keys are put out in
// alphabetical order by hand, so a new one must be placed by its spelling.
void write(const engine::Node& node, std::string& out, std::string& path) {
    // The fields describe() sets, written in the library's order (keys sorted).
    const engine::Control* control = node.as_control();
    const engine::BaseButton* button = nullptr;
    const engine::Label* label = nullptr;
    const engine::RichTextLabel* rich = nullptr;
    const engine::LineEdit* edit = nullptr;
    const engine::Slider* slider = nullptr;
    const engine::TabContainer* tabs = nullptr;
    const engine::TextureRect* texture = nullptr;
    // The kinds are apart, so the first that matches ends the search.
    if (control && !(button = dynamic_cast<const engine::BaseButton*>(control)) && !(label = dynamic_cast<const engine::Label*>(control)) &&
        !(slider = dynamic_cast<const engine::Slider*>(control)) && !(edit = dynamic_cast<const engine::LineEdit*>(control)) &&
        !(rich = dynamic_cast<const engine::RichTextLabel*>(control)) && !(tabs = dynamic_cast<const engine::TabContainer*>(control)))
        texture = dynamic_cast<const engine::TextureRect*>(control);
    const auto* check = button ? dynamic_cast<const engine::CheckBox*>(button) : nullptr;
    // For a node that is no control the pointer is null, and the cast then gives null as well, so
    // no test is needed first.
    const auto* chart = texture ? nullptr : dynamic_cast<const engine::Sparkline*>(control);

    out += '{';
    // Fields up to "shown" and beyond end with their own comma, which works because "visible"
    // follows in every node and closes the run of them.
    if (check) {
        put_key(out, "checked");
        out += check->checked() ? "true," : "false,";
    }
    put_key(out, "children");
    out += '[';
    const auto& children = node.children();
    // The length of this node's path, to which the buffer is cut back after each child.
    const size_t base = path.size();
    for (size_t i = 0; i < children.size(); ++i) {
        // Counts the earlier siblings of the same name, which is how a path tells them apart:
        // three children called Item become Item, Item[1] and Item[2]. The first has no number.
        size_t same = 0;
        for (size_t k = 0; k < i; ++k)
            if (children[k]->name() == children[i]->name()) ++same;
        if (i) out += ',';
        path += '/';
        path += children[i]->name();
        if (same > 0) {
            path += '[';
            put_int(path, static_cast<int64_t>(same));
            path += ']';
        }
        write(*children[i], out, path);
        path.resize(base);
    }
    out += "],";
    if (button || edit || slider) {
        // Buttons say that they are disabled, text fields and sliders that they are editable, so
        // those two are turned round to give one meaning to the key.
        const bool disabled = button ? button->disabled() : edit ? !edit->editable() : !slider->editable();
        put_key(out, "disabled");
        out += disabled ? "true," : "false,";
    }
    put_key(out, "groups");
    out += '[';
    for (size_t i = 0; i < node.groups().size(); ++i) {
        if (i) out += ',';
        platform::append_json_string(out, node.groups()[i]);
    }
    out += "],";
    if (rich) {
        put_key(out, "markup");
        platform::append_json_string(out, rich->markup());
        out += ',';
    }
    if (slider) {
        put_key(out, "max");
        put_int(out, slider->max());
        out += ',';
        put_key(out, "min");
        put_int(out, slider->min());
        out += ',';
    }
    put_key(out, "name");
    platform::append_json_string(out, node.name());
    out += ',';
    put_key(out, "path");
    platform::append_json_string(out, path);
    out += ',';
    bool shown = true;
    if (control) {
        shown = control->is_visible_in_tree();
    } else {
        // A plain node has no visibility of its own, so it counts as shown unless some control
        // above it is hidden.
        for (const engine::Node* p = node.parent(); p; p = p->parent())
            if (const engine::Control* pc = p->as_control(); pc && !pc->visible()) shown = false;
    }
    put_key(out, "shown");
    out += shown ? "true," : "false,";
    if (tabs) {
        put_key(out, "tab");
        put_int(out, tabs->current_tab());
        out += ',';
    }
    // One "text" key serves four kinds of control. The last else below may use edit without a test
    // because this condition has ruled out all four being null.
    if (label || rich || button || edit) {
        put_key(out, "text");
        if (label) platform::append_json_string(out, label->text());
        else if (rich) platform::append_json_string(out, rich->text());
        else if (button) platform::append_json_string(out, button->text());
        else platform::append_json_string(out, edit->text());
        out += ',';
    }
    if (texture) {
        put_key(out, "texture");
        platform::append_json_string(out, texture->texture());
        out += ',';
    }
    put_key(out, "type");
    platform::append_json_string(out, node.type_name());
    out += ',';
    if (slider) {
        put_key(out, "value");
        put_int(out, slider->value());
        out += ',';
    }
    if (chart) {
        put_key(out, "values");
        out += '[';
        for (size_t i = 0; i < chart->values().size(); ++i) {
            if (i) out += ',';
            put_int(out, chart->values()[i]);
        }
        out += "],";
    }
    put_key(out, "visible");
    // The condition is the whole of (!control || visible): a node that is no control counts as
    // visible.
    out += !control || control->visible() ? "true" : "false";
    // The one field after "visible", and often absent, so it brings its comma in front. A disabled
    // button without a stated reason has no "why".
    if (button && !button->disabled_reason().empty()) {
        out += ',';
        put_key(out, "why");
        platform::append_json_string(out, button->disabled_reason());
    }
    out += '}';
}

}  // namespace

// Appends to what out already holds, so a caller can write the start of an answer first and close
// it afterwards.
void write_node(const engine::Node& node, std::string& out) {
    std::string path = engine::node_path(node);
    write(node, out, path);
}

namespace {

// The same account as write(), as a value. Here the order of assignments does not matter for
// correctness, and each kind is tested by itself. The path is taken by value so that a child's
// freshly built one can be moved in.
Json describe(const engine::Node& node, std::string path) {
    Json j;
    j["name"] = node.name();
    j["path"] = path;
    j["type"] = std::string(node.type_name());
    if (auto* c = dynamic_cast<const engine::Control*>(&node)) {
        j["visible"] = c->visible();
        j["shown"] = c->is_visible_in_tree();
    } else {
        j["visible"] = true;
        // The same rule as in write(): one hidden control anywhere above is enough to make the
        // node not shown.
        bool shown = true;
        for (const engine::Node* p = node.parent(); p; p = p->parent())
            if (auto* pc = dynamic_cast<const engine::Control*>(p); pc && !pc->visible()) shown = false;
        j["shown"] = shown;
    }
    j["groups"] = node.groups();
    if (auto* l = dynamic_cast<const engine::Label*>(&node)) j["text"] = l->text();
    if (auto* r = dynamic_cast<const engine::RichTextLabel*>(&node)) {
        j["text"] = r->text();
        j["markup"] = r->markup();
    }
    if (auto* b = dynamic_cast<const engine::BaseButton*>(&node)) {
        j["text"] = b->text();
        j["disabled"] = b->disabled();
        if (!b->disabled_reason().empty()) j["why"] = b->disabled_reason();
    }
    if (auto* cb = dynamic_cast<const engine::CheckBox*>(&node)) j["checked"] = cb->checked();
    if (auto* e = dynamic_cast<const engine::LineEdit*>(&node)) {
        j["text"] = e->text();
        j["disabled"] = !e->editable();
    }
    if (auto* s = dynamic_cast<const engine::Slider*>(&node)) {
        j["value"] = s->value();
        j["min"] = s->min();
        j["max"] = s->max();
        j["disabled"] = !s->editable();
    }
    if (auto* t = dynamic_cast<const engine::TabContainer*>(&node)) j["tab"] = t->current_tab();
    if (auto* t = dynamic_cast<const engine::TextureRect*>(&node)) j["texture"] = t->texture();
    if (auto* c = dynamic_cast<const engine::Sparkline*>(&node)) j["values"] = c->values();
    Json kids = Json::array();
    // Each child's path from this one's, as node_path would spell it, without walking up again.
    const auto& children = node.children();
    for (size_t i = 0; i < children.size(); ++i) {
        // The numbering must agree with write(), or a path read from one form would not match the
        // other.
        size_t same = 0;
        for (size_t k = 0; k < i; ++k)
            if (children[k]->name() == children[i]->name()) ++same;
        std::string child_path = path + "/" + children[i]->name();
        if (same > 0) child_path += "[" + std::to_string(same) + "]";
        kids.push_back(describe(*children[i], std::move(child_path)));
    }
    j["children"] = std::move(kids);
    return j;
}

}  // namespace

Json describe_state(game::Game& game) {
    std::string text;
    write_state(game, text);
    // Taken without a test, so write_state must always give one complete JSON value.
    return *platform::parse_json(text);
}

namespace {

// A map of whole numbers by name, as the library writes one (std::map's order is the library's).
template <class Map>
void numbers_by_name(std::string& out, const Map& map) {
    // The comma goes before each entry but the first, so an empty map comes out as {}.
    out += '{';
    bool first = true;
    for (const auto& [name, value] : map) {
        if (!first) out += ',';
        first = false;
        platform::append_json_string(out, name);
        out += ':';
        put_int(out, value);
    }
    out += '}';
}

}  // namespace

// Collects the run, the screens and the profile into one object. Some keys depend on what is in
// front at the time: a reader must be ready for the district's, the city's and the threat's fields
// to be absent.
void write_state(game::Game& game, std::string& out) {
    game::Global& g = game.global();
    const game::Front& front = game.front();
    // Written straight from the run's typed records, in the library's key order (describe_state reads
    // this text back, so there is one account of the state).
    platform::JsonObjectText state, item;
    state.put("cash", g.cash());
    state.put("debt", g.debt());
    state.put("current_day", g.current_day());
    state.put("total_days", g.total_days());
    state.put("reward_tier", g.reward_tier());
    numbers_by_name(state.raw("inventory"), g.inventory());
    numbers_by_name(state.raw("item_prices"), g.item_prices());
    state.put("final_score", g.final_score());
    state.put("final_debt", g.final_debt());
    state.put("runner_name", g.runner_name());
    // raw() gives the text to which a value is written by hand. The list is finished before the
    // next field is put into state, so the reference is not kept across a change to it.
    std::string& tickets = state.raw("lottery_tickets");
    tickets += '[';
    for (const auto& t : g.lottery_tickets()) {
        // Told by address, not by value, so two equal tickets still get a comma between them.
        // front() is reached just when there is a ticket.
        if (&t != &g.lottery_tickets().front()) tickets += ',';
        // The same item serves for each ticket and then for each bet, which have different keys,
        // so it must be empty again after append_to.
        item.put("ticket_size", t.get_ticket_size());
        item.put("ticket_tier", t.get_ticket_tier());
        item.put("ticket_price", t.get_ticket_price());
        item.append_to(tickets);
    }
    tickets += ']';
    const game::RaceContent& race = game.content().inbox.race;
    std::string& bets = state.raw("horse_bets");
    bets += '[';
    for (const auto& b : g.horse_bets()) {
        if (&b != &g.horse_bets().front()) bets += ',';
        item.put("bet_tier", b.get_bet_tier());
        item.put("bet_amount", b.get_bet_amount());
        item.put("bet_horse_name", b.get_bet_horse_name());
        item.put("bet_cup_name", b.get_bet_cup_name());
        item.put("days_until_race", b.get_days_until_race());
        item.put("bet_result", b.get_bet_result());
        item.put("bet_placement", race.placement(b.get_bet_place()));
        item.put("bet_winnings", b.get_bet_winnings());
        item.append_to(bets);
    }
    bets += ']';
    // The key stays in the answer without a screen, as null, and back_node is treated alike.
    if (engine::Control* scene = front.current_scene()) state.put("current_scene", scene->name());
    else state.put_null("current_scene");
    if (engine::Node* back = front.back_node()) state.put("back_node", engine::node_path(*back));
    else state.put_null("back_node");
    state.put("back_function", front.back_function());
    // Present just while the front district is a BaseDistrict.
    if (auto* d = dynamic_cast<game::BaseDistrict*>(front.district())) state.put("item_level", d->item_level());
    if (auto* c = dynamic_cast<game::BaseCity*>(front.city())) {
        state.put("new_messages", c->new_messages());
        state.put("debt_paid_off", c->debt_paid_off());
        // Without the popup the five threat fields are left out, not set to zero.
        if (const auto* t = c->get_as<game::ThreatHandler>("ThreatPopup")) {
            state.put("under_attack", t->under_attack());
            state.put("attack_day", t->attack_day());
            state.put("attack_type", t->attack_type());
            state.put("attack_chance", t->attack_chance());
            state.put("threat_level", t->threat_level());
        }
        // Each sender's countdown, by its name: day sequences left before its next batch.
        platform::JsonObjectText senders;
        // Children of the panel that are not senders are passed over. Without a panel the object
        // is still written, as an empty one.
        if (const auto* inbox = c->get_as<game::MessagePanel>("MessagePanel"))
            for (const auto& child : inbox->children())
                if (auto* sender = dynamic_cast<const game::Sender*>(child.get())) senders.put(sender->name(), sender->days_until_send());
        senders.append_to(state.raw("senders"));
    }
    state.put("has_internet", front.has_internet());
    game::PlayerData& profile = game.player_data();
    state.put("player_UID", profile.get_player_UID());
    state.put("profile_loaded", profile.profile_loaded());
    state.put("create_data", profile.new_account_expected());
    profile.record().write_json(state.raw("player_data"));
    state.put("connection_monitor", game.connection().checking() ? "checking" : "idle");
    // The first write to out: all fields were gathered in state until now.
    state.append_to(out);
}

}  // namespace headless
