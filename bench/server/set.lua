-- PUT a user record at the signed-in user's own node, one of 64 keys per connection thread.
local n = 0
wrk.method = "PUT"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
wrk.body = string.format('{"name":"Bench \\"Player\\"","email":"%s","userid":"%s","withdraw":{"number":"01712345678","coin":"10000"}}',
  os.getenv("BENCH_EMAIL"), os.getenv("BENCH_USER"))
request = function()
  n = n + 1
  return wrk.format(nil, "/v1/data/Users/" .. os.getenv("BENCH_USER") .. "/k" .. (n % 64))
end
