// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
// The web client: reads its settings from the page, loads the saved files, starts the game, and hands
// the page a handle for its input. Everything after main runs on the browser's event loop.
#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include "WebApp.h"
#include "data/Embedded.h"
#include "platform/WebPlatform.h"

namespace {

web::WebApp* app_of(double handle) { return reinterpret_cast<web::WebApp*>(static_cast<uintptr_t>(handle)); }
uint64_t id_of(double id) { return id > 0 ? static_cast<uint64_t>(id) : 0; }

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void velquor_tap(double app, double id) { app_of(app)->tap(id_of(id)); }
EMSCRIPTEN_KEEPALIVE void velquor_toggle(double app, double id) { app_of(app)->toggle(id_of(id)); }
EMSCRIPTEN_KEEPALIVE void velquor_slide(double app, double id, double value) { app_of(app)->slide(id_of(id), value); }
EMSCRIPTEN_KEEPALIVE void velquor_type(double app, double id, const char* text) { app_of(app)->type(id_of(id), text ? text : ""); }
EMSCRIPTEN_KEEPALIVE void velquor_enter(double app, double id) { app_of(app)->enter(id_of(id)); }
EMSCRIPTEN_KEEPALIVE void velquor_blur(double app, double id) { app_of(app)->blur(id_of(id)); }
EMSCRIPTEN_KEEPALIVE void velquor_tab(double app, double id, int index) { app_of(app)->select_tab(id_of(id), index); }
EMSCRIPTEN_KEEPALIVE void velquor_back(double app) { app_of(app)->back(); }
EMSCRIPTEN_KEEPALIVE void velquor_key(double app, const char* name, int pressed) {
    if (name && name[0]) app_of(app)->key(name, pressed != 0);
}
EMSCRIPTEN_KEEPALIVE void velquor_touch(double app, double x, double y, int pressed) { app_of(app)->touch(x, y, pressed != 0); }
EMSCRIPTEN_KEEPALIVE void velquor_resize(double app, double width, double height) {
    if (width >= 0 && height >= 0 && width < 1e6 && height < 1e6) app_of(app)->resize(width, height);
}
EMSCRIPTEN_KEEPALIVE void velquor_keep_now(double app) { app_of(app)->keep_now(); }
EMSCRIPTEN_KEEPALIVE double velquor_element_count(double app) { return static_cast<double>(app_of(app)->element_count()); }
}

namespace {

// The game's data, read from the text built into the page by a constructor: the build runs the page's
// constructors ahead of time (-sEVAL_CTORS), so what was read is part of the page's memory image and the
// page does not read it at start. The text is cleared once read, so the image does not carry it too.
struct EmbeddedContent {
    std::unique_ptr<game::Content> content = std::make_unique<game::Content>();
    std::string error = game::load_embedded_content_into(*content);
    EmbeddedContent() { data::release_embedded_files(); }
};
EmbeddedContent embedded;

}  // namespace

int main(int argc, char** argv) {
    std::optional<uint64_t> seed;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "--seed") continue;
        std::string v = argv[i + 1];
        uint64_t n = 0;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec == std::errc{} && ptr == v.data() + v.size()) seed = n;
        // Through the loader's printErr, where a stderr line would go: the page links no C stdio.
        else _emscripten_err(("velquor: seed needs a whole number, got \"" + v + "\"").c_str());
    }

    // The saved files come from IndexedDB while the game's data is read: the mount goes first, and the
    // game starts when both are done (the mount may finish at once, when there is no IndexedDB).
    struct Start {
        std::optional<uint64_t> seed;
        std::unique_ptr<game::Content> content;
        bool mounted = false;
        void go() {
            if (!mounted || !content) return;
            auto app = std::make_unique<web::WebApp>(seed, std::move(content));
            app->start();
            // The page owns the game from here on: it lives as long as the page does.
            EM_ASM({ Module.velquorApp = $0; if (Module.onVelquorReady) Module.onVelquorReady(); },
                   static_cast<double>(reinterpret_cast<uintptr_t>(app.release())));
        }
    };
    auto start = std::make_shared<Start>();
    start->seed = seed;
    platform::mount_web_data_dir([start] {
        EM_ASM({ performance.mark('velquor-files-loaded'); });
        start->mounted = true;
        start->go();
    });
    // Read where it will live: the content is handed on by pointer, never moved.
    auto content = std::move(embedded.content);
    const std::string& error = embedded.error;
    if (!error.empty()) {
        _emscripten_err(("velquor: bad game data: " + error).c_str());
        EM_ASM({ if (Module.onVelquorFailed) Module.onVelquorFailed(); });
        return 1;
    }
    EM_ASM({ performance.mark('velquor-content-read'); });
    start->content = std::move(content);
    start->go();
    return 0;
}
