-- An authenticated document read: the ID token is checked (and, since revocation, the account's state)
-- on every request. Needs VELQUOR_TOKEN and VELQUOR_UID in the environment.
local token = os.getenv("VELQUOR_TOKEN")
local uid = os.getenv("VELQUOR_UID")
request = function()
  return wrk.format("GET", "/v1/projects/demo-velquor/databases/(default)/documents/player_profiles/" .. uid,
                    {["Authorization"] = "Bearer " .. token})
end
