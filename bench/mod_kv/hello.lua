function handle(r)
    r.content_type = "text/html"
    r:puts("Hello, world!")
    return apache2.OK
end
