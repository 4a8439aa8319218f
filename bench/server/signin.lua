-- POST sign-ins, spread over the accounts the load script created (BENCH_ACCOUNTS of them).
local accounts = tonumber(os.getenv("BENCH_ACCOUNTS"))
local n = 0
wrk.method = "POST"
wrk.path = "/v1/accounts/signin"
wrk.headers["Content-Type"] = "application/json"
request = function()
  n = n + 1
  local body = string.format('{"email":"bench%d-%s","password":"%s"}', n % accounts, os.getenv("BENCH_EMAIL"),
    os.getenv("BENCH_PASSWORD"))
  return wrk.format(nil, nil, nil, body)
end
