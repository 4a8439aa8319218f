-- PUT a user record at the signed-in user's own node.
wrk.method = "PUT"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
wrk.path = "/v1/data/Users/" .. os.getenv("BENCH_USER")
wrk.body = string.format('{"name":"Bench \\"Player\\"","email":"%s","userid":"%s","withdraw":{"number":"01712345678","coin":"10000"}}',
  os.getenv("BENCH_EMAIL"), os.getenv("BENCH_USER"))
