import unittest
import xmlrpc.client

from service import sign_in_samples
from service.wire import VisitorSignInNotifyCommand, decode_command


class SignInSamplesTest(unittest.TestCase):
    def test_value_text_is_one_value_element_that_reads_back(self):
        text = sign_in_samples.value_text({"visitorid": 3, "name": "名 & <x>"})
        self.assertTrue(text.startswith("<value><struct>"))
        self.assertTrue(text.endswith("</struct></value>"))
        params, _ = xmlrpc.client.loads("<params><param>" + text + "</param></params>")
        self.assertEqual(params[0], {"visitorid": 3, "name": "名 & <x>"})

    def test_every_sample_is_a_whole_sign_in_command(self):
        for name, command in sign_in_samples.samples().items():
            with self.subTest(name):
                decoded = decode_command(command.encode())
                self.assertIsInstance(decoded, VisitorSignInNotifyCommand)
                self.assertEqual(decoded.visitor_info, command.visitor_info)
                self.assertEqual(decoded.visit_count, command.visit_count)


if __name__ == "__main__":
    unittest.main()
