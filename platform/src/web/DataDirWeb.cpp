// clang-format off: this file holds inline JavaScript, which the C++ formatter would break.
// The browser half of DataDir: the folder lives in Emscripten's file system, mounted on IndexedDB, and
// every write is pushed back to IndexedDB at once so that a closed tab loses nothing.
#include <platform/DataDir.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include <emscripten/emscripten.h>

#include "platform/WebPlatform.h"

// Loads what an earlier visit saved into the folder: IndexedDB, then what localStorage still holds of
// writes and removals that had not reached it. Only JavaScript's side of the file system is touched, so
// the page may start it while the game's code is still downloading (Module.preInit); it runs once.
EM_JS(void, velquor_files_load, (), {
            if (Module.__velquorFiles) return;
            var files = Module.__velquorFiles = { done : false, restored : 0, then : null };
            var root = '/velquor';  // DataDir::default_root()
            var done = function() {
                files.done = true;
                if (files.then) files.then();
            };
            try {
                FS.mkdir(root);
            } catch (e) {
            }
            try {
                FS.mount(IDBFS, {}, root);
                FS.syncfs(true, function(err) {
                    if (err) console.warn('velquor: saved files could not be loaded', err);
                    // Writes that had not reached IndexedDB when the last visit ended.
                    var restored = 0;
                    try {
                        for (var i = localStorage.length - 1; i >= 0; i--) {
                            var key = localStorage.key(i);
                            if (!key || key.indexOf('velquor-pending:') != 0) continue;
                            var name = key.substring(16);
                            if (!name || name.indexOf('/') >= 0 || name.indexOf(String.fromCharCode(92)) >= 0 || name.indexOf('..') >= 0) continue;
                            FS.writeFile(root + '/' + name, localStorage.getItem(key));
                            restored++;
                        }
                    } catch (e) {
                        console.warn('velquor: unsaved files could not be restored', e);
                    }
                    // Removals that had not reached IndexedDB: the file came back from it and goes again.
                    try {
                        for (var i = localStorage.length - 1; i >= 0; i--) {
                            var key = localStorage.key(i);
                            if (!key || key.indexOf('velquor-removed:') != 0) continue;
                            var name = key.substring(16);
                            if (!name || name.indexOf('/') >= 0 || name.indexOf(String.fromCharCode(92)) >= 0 || name.indexOf('..') >= 0) continue;
                            try {
                                FS.unlink(root + '/' + name);
                                restored++;
                            } catch (e) {
                                localStorage.removeItem(key);  // not there: nothing left to remove
                            }
                        }
                    } catch (e) {
                        console.warn('velquor: removed files could not be removed again', e);
                    }
                    files.restored = restored;
                    done();
                });
            } catch (e) {
                console.warn('velquor: no IndexedDB, nothing will be kept', e);
                done();
            }
});

// When the files are in: ready runs (at once if they already are), after the restored copies are sent
// back on their way to IndexedDB.
EM_JS(void, velquor_files_then, (), {
    var files = Module.__velquorFiles;
    files.then = function() {
        files.then = null;
        if (files.restored) Module._velquor_sync_data_dir();
        Module._velquor_data_dir_ready();
    };
    if (files.done) files.then();
});

namespace platform {

namespace {

std::function<void()>& ready_callback() {
    // Held by the function, not the program: one page has one data folder and one start-up.
    static std::function<void()> ready;
    return ready;
}

}  // namespace

std::filesystem::path DataDir::default_root() { return "/velquor"; }

bool DataDir::write_atomic(std::string_view name, std::string_view contents, bool owner_only) {
    // owner_only has no meaning for IndexedDB, whose only owner is the page's origin; it keeps the file
    // (the saved sign-in) out of the write-ahead copy below.
    if (!is_valid_name(name)) return false;
    std::error_code ec;
    std::filesystem::create_directories(_root, ec);
    if (ec) return false;
    const std::filesystem::path temp = _root / ("." + std::string(name) + ".tmp");
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path_of(name).c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        return false;
    }
    // IndexedDB is written later, asynchronously: a tab closed at once would lose this write. A copy in
    // localStorage, written now, stands for it until the write has reached IndexedDB; the next start
    // puts any copy still standing back in place.
    // A removal not yet carried is void once the file is written again.
    const std::string key = std::string(name);
    EM_ASM(
        {
            try {
                var name = UTF8ToString($0);
                localStorage.removeItem('velquor-removed:' + name);
                if ($3) localStorage.setItem('velquor-pending:' + name, UTF8ToString($1, $2));
            } catch (e) {
            }
        },
        key.c_str(), contents.data(), contents.size(), owner_only ? 0 : 1);
    sync_web_data_dir();
    return true;
}

std::vector<std::string> DataDir::remove_stale_temporaries() {
    // One page writes at a time, and start-up comes before any write: every ".NAME.tmp" is stale.
    std::vector<std::string> removed;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(_root, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 5 && name[0] == '.' && name.ends_with(".tmp")) {
            std::error_code rm;
            if (std::filesystem::remove(it->path(), rm)) removed.push_back(name);
        }
    }
    if (!removed.empty()) sync_web_data_dir();
    return removed;
}

void mount_web_data_dir(std::function<void()> ready) {
    ready_callback() = std::move(ready);
    velquor_files_load();
    velquor_files_then();
}

void forget_in_web_data_dir(std::string_view name) {
    // A removal must reach IndexedDB too, or the next start brings the file back from it: until a sync
    // has carried it, a mark in localStorage stands for it (the next start removes the file again), and
    // no write-ahead copy may bring the file back either.
    const std::string key(name);
    EM_ASM(
        {
            try {
                var name = UTF8ToString($0);
                localStorage.removeItem('velquor-pending:' + name);
                localStorage.setItem('velquor-removed:' + name, Date.now() + ':' + Math.random());  // each removal its own mark
            } catch (e) {
            }
        },
        key.c_str());
    sync_web_data_dir();
}

void sync_web_data_dir() {
    // One sync at a time; a write during a sync asks for one more when it ends.
    EM_ASM({
        var state = Module.__velquorSync || (Module.__velquorSync = { running : false, again : false });
        if (state.running) {
            state.again = true;
            return;
        }
        var run = function() {
            state.running = true;
            state.again = false;
            // The copies this sync carries to IndexedDB; a copy rewritten meanwhile waits for the next.
            var carried = {};
            try {
                for (var i = 0; i < localStorage.length; i++) {
                    var key = localStorage.key(i);
                    if (key && (key.indexOf('velquor-pending:') == 0 || key.indexOf('velquor-removed:') == 0))
                        carried[key] = localStorage.getItem(key);
                }
            } catch (e) {
            }
            FS.syncfs(false, function(err) {
                if (err) {
                    console.warn('velquor: saving to IndexedDB failed', err);
                } else {
                    try {
                        for (var key in carried)
                            if (localStorage.getItem(key) === carried[key]) localStorage.removeItem(key);
                    } catch (e) {
                    }
                }
                state.running = false;
                if (state.again) run();
            });
        };
        run();
    });
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void velquor_sync_data_dir() { platform::sync_web_data_dir(); }

extern "C" EMSCRIPTEN_KEEPALIVE void velquor_data_dir_ready() {
    auto ready = std::move(platform::ready_callback());
    platform::ready_callback() = nullptr;
    if (ready) ready();
}
