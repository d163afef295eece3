// placeholder until the host is written
