-- The player's own leaderboard entry written whole, a higher score each time. Needs VELQUOR_TOKEN and VELQUOR_UID.
local token = os.getenv("VELQUOR_TOKEN")
local uid = os.getenv("VELQUOR_UID")
local counter = 0
request = function()
  counter = counter + 1
  local body = '{"fields":{"player_name":{"stringValue":"Bench"},"player_title":{"stringValue":"Affiliate"},' ..
               '"icon_index":{"integerValue":"0"},"score":{"integerValue":"' .. counter .. '"}}}'
  return wrk.format("PATCH", "/v1/projects/demo-velquor/databases/(default)/documents/leaderboard/" .. uid,
                    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. token}, body)
end
