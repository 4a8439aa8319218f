-- POST sign-ins, spread over the accounts the load script created (BENCH_ACCOUNTS of them),
-- each from its own client address (the bench is a trusted proxy, as a load balancer would be).
local accounts = tonumber(os.getenv("BENCH_ACCOUNTS"))
local n = 0
function init(args)
  -- Threads start apart, so they do not sign in to the same accounts at the same moments.
  n = (tonumber(tostring({}):match("0x(%x+)"), 16) or 0) % accounts
end
request = function()
  n = n + 1
  local i = n % accounts
  local body = string.format('{"email":"bench%d-%s","password":"%s"}', i, os.getenv("BENCH_EMAIL"), os.getenv("BENCH_PASSWORD"))
  return wrk.format("POST", "/v1/accounts/signin",
    { ["Content-Type"] = "application/json", ["X-Forwarded-For"] = string.format("10.0.%d.%d", math.floor(i / 200), i % 200 + 1) }, body)
end
