#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <platform/Browser.h>
#include <platform/CloudPlugin.h>
#include <platform/Haptics.h>
#include <platform/HttpClient.h>

namespace platform {

// HTTP through the browser's fetch machinery. Answers are queued as they arrive; arrived runs then, so
// that the app can schedule a poll on its own loop.
std::unique_ptr<HttpClient> make_fetch_http_client(std::function<void()> arrived);
// window.open with noopener, for the same addresses is_browsable_url lets through.
std::unique_ptr<Browser> make_web_browser();
// No native plugin; call_page_function reaches the hosting page's own functions (google_sign_in).
std::unique_ptr<CloudPlugin> make_web_cloud_plugin();
// navigator.vibrate where the browser has it; nothing elsewhere.
std::unique_ptr<Haptics> make_web_haptics();

// The page's origin ("http://127.0.0.1:8080"), read without eval (the page's policy forbids it).
std::string page_origin();

// Loads what an earlier visit saved in DataDir::default_root() from IndexedDB; ready runs once the files
// are in place (also when IndexedDB is unavailable, with an empty folder: the game still plays).
void mount_web_data_dir(std::function<void()> ready);

}  // namespace platform
