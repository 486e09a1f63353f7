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

Json describe_node(const engine::Node& node) { return describe(node, engine::node_path(node)); }

namespace {

void put_int(std::string& out, int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// "key": in one append.
template <size_t N>
void put_key(std::string& out, const char (&key)[N]) {
    char quoted[N + 2];
    quoted[0] = '"';
    std::memcpy(quoted + 1, key, N - 1);
    quoted[N] = '"';
    quoted[N + 1] = ':';
    out.append(quoted, N + 2);
}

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
    const auto* chart = texture ? nullptr : dynamic_cast<const engine::Sparkline*>(control);

    out += '{';
    if (check) {
        put_key(out, "checked");
        out += check->checked() ? "true," : "false,";
    }
    put_key(out, "children");
    out += '[';
    const auto& children = node.children();
    const size_t base = path.size();
    for (size_t i = 0; i < children.size(); ++i) {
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
    out += !control || control->visible() ? "true" : "false";
    if (button && !button->disabled_reason().empty()) {
        out += ',';
        put_key(out, "why");
        platform::append_json_string(out, button->disabled_reason());
    }
    out += '}';
}

}  // namespace

void write_node(const engine::Node& node, std::string& out) {
    std::string path = engine::node_path(node);
    write(node, out, path);
}

namespace {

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
    return *platform::parse_json(text);
}

namespace {

// A map of whole numbers by name, as the library writes one (std::map's order is the library's).
template <class Map>
std::string numbers_by_name(const Map& map) {
    std::string out = "{";
    for (const auto& [name, value] : map) {
        if (out.size() > 1) out += ',';
        platform::append_json_string(out, name);
        out += ':';
        put_int(out, value);
    }
    out += '}';
    return out;
}

}  // namespace

void write_state(game::Game& game, std::string& out) {
    game::Global& g = game.global();
    // Each field rendered on its own, then written in the library's key order (describe_state reads
    // this text back, so there is one account of the state).
    std::vector<std::pair<std::string_view, std::string>> fields;
    fields.reserve(32);
    auto put = [&](std::string_view key, const Json& value) {
        std::string text;
        platform::append_json(text, value);
        fields.emplace_back(key, std::move(text));
    };
    put("cash", g.cash());
    put("debt", g.debt());
    put("current_day", g.current_day());
    put("total_days", g.total_days());
    put("reward_tier", g.reward_tier());
    fields.emplace_back("inventory", numbers_by_name(g.inventory()));
    fields.emplace_back("item_prices", numbers_by_name(g.item_prices()));
    put("final_score", g.final_score());
    put("final_debt", g.final_debt());
    put("runner_name", g.runner_name());
    Json tickets = Json::array();
    for (const auto& t : g.lottery_tickets())
        tickets.push_back({{"ticket_size", t.get_ticket_size()}, {"ticket_tier", t.get_ticket_tier()}, {"ticket_price", t.get_ticket_price()}});
    put("lottery_tickets", tickets);
    Json bets = Json::array();
    for (const auto& b : g.horse_bets())
        bets.push_back({{"bet_tier", b.get_bet_tier()},
                        {"bet_amount", b.get_bet_amount()},
                        {"bet_horse_name", b.get_bet_horse_name()},
                        {"bet_cup_name", b.get_bet_cup_name()},
                        {"days_until_race", b.get_days_until_race()},
                        {"bet_result", b.get_bet_result()},
                        {"bet_placement", b.get_bet_placement()},
                        {"bet_winnings", b.get_bet_winnings()}});
    put("horse_bets", bets);
    engine::Control* scene = g.current_scene.get();
    put("current_scene", scene ? Json(scene->name()) : Json(nullptr));
    engine::Node* back = g.back_node.get();
    put("back_node", back ? Json(engine::node_path(*back)) : Json(nullptr));
    put("back_function", g.back_function);
    if (auto* d = dynamic_cast<game::BaseDistrict*>(g.district.get())) put("item_level", d->item_level());
    if (auto* c = dynamic_cast<game::BaseCity*>(g.city.get())) {
        put("new_messages", c->new_messages());
        put("debt_paid_off", c->debt_paid_off());
        if (const auto* t = c->get_as<game::ThreatHandler>("ThreatPopup")) {
            put("under_attack", t->under_attack());
            put("attack_day", t->attack_day());
            put("attack_type", t->attack_type());
            put("attack_chance", t->attack_chance());
            put("threat_level", t->threat_level());
        }
        // Each sender's countdown, by its name: day sequences left before its next batch.
        Json senders = Json::object();
        if (const auto* inbox = c->get_as<game::MessagePanel>("MessagePanel"))
            for (const auto& child : inbox->children())
                if (auto* sender = dynamic_cast<const game::Sender*>(child.get())) senders[sender->name()] = sender->days_until_send();
        put("senders", senders);
    }
    put("has_internet", g.has_internet);
    game::PlayerData& profile = game.player_data();
    put("player_UID", profile.get_player_UID());
    put("profile_loaded", profile.profile_loaded());
    put("create_data", profile.new_account_expected());
    put("player_data", profile.player_data.to_json());
    put("connection_monitor", game.connection().checking() ? "checking" : "idle");
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out += '{';
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        platform::append_json_string(out, fields[i].first);
        out += ':';
        out += fields[i].second;
    }
    out += '}';
}

}  // namespace headless
