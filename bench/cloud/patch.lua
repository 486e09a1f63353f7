-- The player's profile written whole, as the game saves it; each request a new highest_score.
-- Needs VELQUOR_TOKEN (an ID token) and VELQUOR_UID in the environment.
local token = os.getenv("VELQUOR_TOKEN")
local uid = os.getenv("VELQUOR_UID")
local counter = 0
local names = {"won_small_ball", "won_big_ball", "won_all_ball", "won_tweakers_cup", "won_bossup_cup", "won_caviar_cup",
  "has_new_message", "start_first_run", "hundred_runs_done", "watched_ad", "reset_fourtwenty_times", "score_saved",
  "loan_success", "loan_fail", "only_basic_messages", "viewed_credits", "viewed_velqipedia", "sold_for_loss",
  "traveled_all_cities", "everything_unlocked", "maxed_inventory", "debtless_day_two", "hundred_mil_reached",
  "bs_pro_failed", "bs_basic_succeeded", "fb_unlocked", "fb_fifty_owned", "fb_hundred_owned", "ld_sixtynine_owned",
  "betless_run_completed", "won_all_lottos", "won_all_horse_races", "vq_horse_failed"}
local flags = {'"new_message":{"stringValue":""}'}
for _, name in ipairs(names) do flags[#flags + 1] = string.format('"%s":{"booleanValue":false}', name) end
local rest = table.concat(flags, ",")

request = function()
  counter = counter + 1
  local body = '{"fields":{"version":{"stringValue":"1.0.0"},"player_name":{"stringValue":"Bench"},' ..
               '"player_title":{"stringValue":"Affiliate"},"icon_index":{"integerValue":"0"},' ..
               '"highest_score":{"integerValue":"' .. counter .. '"},"times_reset":{"integerValue":"0"},' ..
               '"runs_completed":{"integerValue":"' .. counter .. '"},"cities_traveled":{"arrayValue":{}},' .. rest .. '}}'
  return wrk.format("PATCH", "/v1/projects/demo-velquor/databases/(default)/documents/player_profiles/" .. uid,
                    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. token}, body)
end
