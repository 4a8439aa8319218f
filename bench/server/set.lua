-- PUT a user record, each request as the next of the signed-up users at their own node, as
-- many players saving at once do. The record holds no withdrawal request: with the coin ledger
-- those are written at their own path, and a record carrying one is refused.
local sessions = {}
for line in io.lines(os.getenv("BENCH_SESSIONS")) do
  local id, token = line:match("(%S+) (%S+)")
  sessions[#sessions + 1] = { id = id, auth = "Bearer " .. token }
end
local n = 0
request = function()
  n = n + 1
  local s = sessions[n % #sessions + 1]
  local body = string.format('{"name":"Bench \\"Player\\"","email":"%s","userid":"%s","settings":{"sound":true,"strength":"hard"}}',
    os.getenv("BENCH_EMAIL"), s.id)
  return wrk.format("PUT", "/v1/data/Users/" .. s.id, { ["Content-Type"] = "application/json", ["Authorization"] = s.auth }, body)
end
