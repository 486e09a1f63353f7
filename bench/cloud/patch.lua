-- The player's profile written whole, as the game saves it; each request a new highest_score.
-- Needs VELQUOR_TOKEN (an ID token) and VELQUOR_UID in the environment.
local token = os.getenv("VELQUOR_TOKEN")
local uid = os.getenv("VELQUOR_UID")
local counter = 0
local flags = {}
for i = 1, 34 do flags[#flags + 1] = string.format('"flag_%02d":{"booleanValue":false}', i) end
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
